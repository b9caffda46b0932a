import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { createActions } from '../common/actions';
import { ApprovalDialog } from '../common/ApprovalDialog';
import { CallCards } from './CallCards';
import type { LastSale } from './EmptyTicket';
import { mergeCalls, type IncomingCall } from './calls';
import { request, type ApprovalRequest, type CounterBridge } from '../common/counterApi';
import { Header } from './Header';
import { useNotice } from '../common/notice';
import { opsSection } from './OpsSections';
import { PaymentView } from './PaymentView';
import { awaitsCash } from './checkLabels';
import { SaleSection } from './SaleSection';
import { SECTIONS, visibleSections, type SectionId } from './sections';
import { SignInView } from '../common/SignInView';
import { TablesSection } from './TablesSection';
import type { Result } from '../common/types';
import { useCounterData } from './useCounterData';
import { useSaleGrid } from './useSaleGrid';
import './counter.css';

interface PendingApproval {
  request: ApprovalRequest;
  resolve: (result: Result<Record<string, unknown>>) => void;
}

/** The counter: sign-in, then the frame with its sections, notices and the approval dialog. */
export function CounterApp({ bridge, storeName }: { bridge: CounterBridge; storeName: string }) {
  const { data, refreshTicket } = useCounterData(bridge);
  const { notice, notify } = useNotice();
  const [approval, setApproval] = useState<PendingApproval | null>(null);
  const [section, setSection] = useState<SectionId | 'pay'>('sell');
  const [now, setNow] = useState(() => new Date());
  const [calls, setCalls] = useState<IncomingCall[]>([]);
  const [lastSale, setLastSale] = useState<LastSale | null>(null);

  const ask = useCallback(
    (req: ApprovalRequest) => new Promise<Result<Record<string, unknown>>>((resolve) => setApproval({ request: req, resolve })),
    [],
  );
  const actions = useMemo(() => createActions(bridge, ask, notify, refreshTicket), [bridge, ask, notify, refreshTicket]);
  const grid = useSaleGrid(actions, data.loaded && data.ticket === null);

  // The last sale's change stays on screen until the next sale starts.
  const hadTicket = useRef(false);
  useEffect(() => {
    if (data.ticket && !hadTicket.current) setLastSale(null);
    hadTicket.current = data.ticket !== null;
  }, [data.ticket]);

  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 1000);
    return () => clearInterval(timer);
  }, []);

  // The core asks this screen for approvals while it is shown.
  useEffect(() => {
    void request(bridge, 'staff.approvals', { offered: true });
    return () => void request(bridge, 'staff.approvals', { offered: false });
  }, [bridge]);

  // The core could not write to the device's disk: staff must hear of it at once.
  useEffect(
    () => bridge.subscribe('storage.failed', (data) => notify('bad', (data as { message: string }).message)),
    [bridge, notify],
  );

  // The automatic Z report tells its outcome as a notice, from the core or as a window event.
  useEffect(() => {
    const stop = bridge.subscribe('autoZ.result', (data) => {
      const outcome = data as { ok: boolean; message: string };
      notify(outcome.ok ? 'ok' : 'bad', outcome.message);
    });
    const onWindow = (event: Event) => {
      const detail = (event as CustomEvent<{ ok: boolean; text: string }>).detail;
      if (detail) notify(detail.ok ? 'ok' : 'bad', detail.text);
    };
    window.addEventListener('kuvel:auto-z', onWindow);
    return () => {
      stop();
      window.removeEventListener('kuvel:auto-z', onWindow);
    };
  }, [bridge, notify]);

  useEffect(
    () =>
      bridge.subscribe('calls.incoming', (data) => {
        const batch = (data as { calls?: IncomingCall[] }).calls ?? [];
        if (batch.length > 0) setCalls((held) => mergeCalls(held, batch));
      }),
    [bridge],
  );

  // The system's back gesture returns to the sale section instead of leaving the page.
  useEffect(() => {
    window.history.pushState({ counter: true }, '');
    const onBack = () => {
      window.history.pushState({ counter: true }, '');
      setSection('sell');
    };
    window.addEventListener('popstate', onBack);
    return () => window.removeEventListener('popstate', onBack);
  }, []);

  const permissions = data.staff.permissions;
  const shown = visibleSections({
    hasFloorPlan: data.catalog?.hasFloorPlan ?? false,
    hasPrintingStations: data.catalog?.hasPrintingStations ?? false,
    hidden: data.config.hiddenSections ?? [],
    may: (permission) => !data.staff.enabled || permissions.includes(permission),
  });

  // A section no longer shown falls back to the sale section.
  useEffect(() => {
    if (section !== 'pay' && !shown.some((s) => s.id === section)) setSection('sell');
  }, [section, shown]);

  const changeSection = async (next: SectionId) => {
    if (next !== 'sell' && (section === 'sell' || section === 'pay')) {
      // A kiosk order waiting for cash goes back to its list; an empty check is dropped.
      if (awaitsCash(data.ticket) || data.ticket?.lines.length === 0) await actions.run('session.release');
    }
    setSection(next);
  };

  const openPayment = async () => {
    const guard = await actions.quiet('staff.guard', { permission: 'payment.collect' });
    if (guard.ok) setSection('pay');
    else notify('bad', guard.message);
  };

  if (!data.loaded) {
    return (
      <main className="c-empty">
        <p>Başlatılıyor…</p>
      </main>
    );
  }
  if (data.unconfigured) {
    return (
      <main className="c-empty">
        <h1>Kasa yapılandırılmamış</h1>
        <p>Cihaz ayarlarını açın (Ctrl+Shift+S ya da sol üst köşeye beş kez dokunun) ve eksik değerleri girin.</p>
      </main>
    );
  }
  if (data.staff.enabled && !data.staff.current) return <SignInView bridge={bridge} heading="Kasa" />;

  const badges: Partial<Record<SectionId, number>> = { settings: data.soldOutCount };
  return (
    <div className="c-frame">
      <Header
        storeName={storeName || 'Kasa'}
        now={now}
        sections={shown}
        active={section}
        badges={badges}
        onSection={(id) => void changeSection(id)}
        user={data.staff.current}
        onLock={() => void request(bridge, 'staff.signOut')}
        badge={data.badge}
        link={data.link}
      />
      <div className="c-body">
        {section === 'sell' && (
          <SaleSection
            actions={actions}
            data={data}
            now={now}
            grid={grid}
            lastSale={lastSale}
            onAdded={() => setLastSale(null)}
            onPay={() => void openPayment()}
          />
        )}
        {section === 'pay' && data.ticket && (
          <PaymentView
            actions={actions}
            ticket={data.ticket}
            config={data.config}
            onPaid={setLastSale}
            onClose={() => setSection('sell')}
          />
        )}
        {section === 'pay' && !data.ticket && <SectionBack onBack={() => setSection('sell')} />}
        {section === 'tables' && <TablesSection actions={actions} onOpened={() => setSection('sell')} />}
        {section !== 'sell' &&
          section !== 'pay' &&
          section !== 'tables' &&
          (opsSection(section, actions) ?? (
            <div className="c-placeholder">
              <h2>{SECTIONS.find((s) => s.id === section)?.label}</h2>
              <p>Bu bölüm bu kasa sürümünde henüz yok.</p>
            </div>
          ))}
      </div>
      <CallCards
        actions={actions}
        calls={calls}
        onDismiss={(seq) => setCalls((held) => held.filter((call) => call.seq !== seq))}
        onOpened={() => setSection('sell')}
      />
      <footer className="c-statusbar">
        {notice && (
          <div key={notice.serial} className={`c-notice c-notice-${notice.kind}`} role="status" data-kind={notice.kind}>
            {notice.text}
          </div>
        )}
      </footer>
      {approval && (
        <ApprovalDialog
          request={approval.request}
          onDone={(result) => {
            approval.resolve(result);
            setApproval(null);
          }}
        />
      )}
    </div>
  );
}

function SectionBack({ onBack }: { onBack: () => void }) {
  useEffect(onBack, [onBack]);
  return null;
}
