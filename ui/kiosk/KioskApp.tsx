import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { apiClient } from '../common/api.gen';
import type { Bridge } from '../common/bridge';
import { DESIGN_HEIGHT, DESIGN_WIDTH, useBackTrap, useDesignScale } from './frame';
import { IdlePrompt } from './IdlePrompt';
import { KioskContext, type Kiosk, type OrderDetails } from './KioskContext';
import type { EntryChoice, Page } from './kioskTypes';
import { KioskPage } from './KioskPage';
import { appearanceOf, flowOf, tint } from './settingsOf';
import { isRightToLeft, text, type Language } from './texts';
import { useIdleWatch } from './useIdleWatch';
import { useKioskData } from './useKioskData';
import './kiosk.css';

const NO_ORDER: OrderDetails = { serviceType: 'TAKEAWAY', name: '', tent: '', billing: null };

/** The guest's self-order screen: one page at a time on a 1080 × 1920 surface scaled to the window. */
export function KioskApp({ bridge }: { bridge: Pick<Bridge, 'call' | 'subscribe'> }) {
  const api = useMemo(() => apiClient(bridge), [bridge]);
  const [language, setLanguage] = useState<Language>('tr');
  const { data, readMenu, setCart, emptyCart } = useKioskData(api, language);
  const [page, setPage] = useState<Page>({ name: 'attract' });
  const [accessible, setAccessible] = useState(false);
  const [busy, setBusy] = useState(false);
  const [order, setOrderState] = useState<OrderDetails>(NO_ORDER);
  const [entries, setEntries] = useState<Record<string, EntryChoice>>({});
  const scale = useDesignScale();
  useBackTrap();

  const appearance = appearanceOf(data.status);
  const flow = useMemo(() => flowOf(data.status), [data.status]);
  const firstLanguage = appearance.languages[0];

  // Starting over: the session lets go of the guest (never while a card payment runs).
  const restarting = useRef(false);
  const restart = useCallback(() => {
    if (restarting.current) return;
    restarting.current = true;
    // Whoever was signed in on the staff area is forgotten by the core too.
    void api
      .call('kiosk.signOut')
      .then(() => api.call('kiosk.reset'))
      .then((answer) => {
        if (!answer.ok) return;
        emptyCart();
        setEntries({});
        setOrderState(NO_ORDER);
        setAccessible(false);
        setLanguage(firstLanguage);
        setPage({ name: 'attract' });
      })
      .finally(() => {
        restarting.current = false;
      });
  }, [api, emptyCart, firstLanguage]);

  // The attract page never shows a language the kiosk no longer offers.
  useEffect(() => {
    if (page.name === 'attract' && !appearance.languages.includes(language)) setLanguage(firstLanguage);
  }, [page.name, appearance.languages, language, firstLanguage]);

  const idle = useIdleWatch(page, busy, flow, restart);

  const setOrder = useCallback(
    async (details: Partial<OrderDetails>) => {
      setOrderState((held) => ({ ...held, ...details }));
      const answer = await api.call('kiosk.setOrder', {
        ...(details.serviceType ? { serviceType: details.serviceType } : {}),
        ...(details.name !== undefined ? { pickupName: details.name } : {}),
        ...(details.tent !== undefined ? { tableTent: details.tent } : {}),
        ...(details.billing !== undefined ? { billing: details.billing } : {}),
      });
      if (answer.ok) setCart(answer.cart);
      if (details.serviceType) await readMenu();
    },
    [api, setCart, readMenu],
  );

  const setEntry = useCallback((key: string, choice: EntryChoice | null) => {
    setEntries((held) => {
      const next = { ...held };
      if (choice) next[key] = choice;
      else delete next[key];
      return next;
    });
  }, []);

  if (data.failure) return <div className="k-failure">{data.failure}</div>;
  if (!data.status || !data.menu) return <div className="k-failure">…</div>;

  const hubUrl = data.status.hubUrl;
  const kiosk: Kiosk = {
    api,
    language,
    t: (key, values) => text(language, key, values),
    status: data.status,
    menu: data.menu,
    cart: data.cart,
    link: data.link,
    appearance,
    flow,
    order,
    entries,
    go: setPage,
    restart,
    setLanguage,
    setAccessible,
    setBusy,
    setCart,
    setEntry,
    setOrder,
    picture: (path) => (!path ? null : /^https?:/.test(path) || !hubUrl ? path : hubUrl.replace(/\/+$/, '') + (path.startsWith('/') ? path : `/${path}`)),
  };

  const surface: CSSProperties = {
    width: DESIGN_WIDTH,
    height: DESIGN_HEIGHT,
    transform: `scale(${scale})`,
    ['--accent' as string]: appearance.accentColor,
    ['--accent-tint' as string]: tint(appearance.accentColor),
  };
  return (
    <KioskContext.Provider value={kiosk}>
      <div className="k-window">
        <div
          className={`k-surface${accessible ? ' k-accessible' : ''}`}
          style={surface}
          dir={isRightToLeft(language) ? 'rtl' : 'ltr'}
          lang={language}
          data-page={page.name}
        >
          <KioskPage page={page} />
          {accessible && (
            <button type="button" className="k-accessible-off" onClick={() => setAccessible(false)}>
              {text(language, 'attract.accessibleOn')}
            </button>
          )}
          {data.status.linked && data.link?.mode && (
            <span className={`k-link k-link-${data.link.mode}`} role="status" aria-label={`Hub bağlantısı: ${data.link.mode}`} />
          )}
          {idle.prompting && <IdlePrompt secondsLeft={idle.secondsLeft} onContinue={idle.carryOn} onRestart={restart} />}
        </div>
      </div>
    </KioskContext.Provider>
  );
}
