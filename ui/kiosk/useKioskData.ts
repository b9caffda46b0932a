import { useCallback, useEffect, useState } from 'react';
import type { LinkStatus } from '../common/api.gen';
import type { Cart, KioskApi, KioskMenu, KioskStatus } from './kioskTypes';
import type { Language } from './texts';

const EMPTY_CART: Cart = { items: [], totalMinor: 0, discountMinor: 0, payableMinor: 0, itemCount: 0, promotions: [], pendingRewards: [] };

export interface KioskData {
  status: KioskStatus | null;
  menu: KioskMenu | null;
  cart: Cart;
  link: LinkStatus | null;
  /** Set when the core has no kiosk running. */
  failure: string | null;
}

/**
 * What the kiosk draws, read from the core: its state and look, the menu in the guest's language
 * (pushed again when availability or the catalogue changes), and the cart after every change.
 */
export function useKioskData(api: KioskApi, language: Language) {
  const [data, setData] = useState<KioskData>({ status: null, menu: null, cart: EMPTY_CART, link: null, failure: null });

  const readStatus = useCallback(async () => {
    const status = await api.call('kiosk.state');
    if (status.ok) setData((held) => ({ ...held, status, link: status.link }));
    else setData((held) => ({ ...held, failure: status.message }));
  }, [api]);

  const readMenu = useCallback(async () => {
    const menu = await api.call('kiosk.menu', { language });
    if (menu.ok) setData((held) => ({ ...held, menu }));
  }, [api, language]);

  const setCart = useCallback((cart: Cart) => setData((held) => ({ ...held, cart })), []);

  useEffect(() => {
    void readStatus();
    const stops = [
      api.subscribe('kiosk.menu', (menu) => setData((held) => (menu.language === language ? { ...held, menu } : held))),
      api.subscribe('catalog.changed', () => void readStatus()),
      api.subscribe('link.status', (link) => setData((held) => ({ ...held, link }))),
    ];
    return () => stops.forEach((stop) => stop());
  }, [api, language, readStatus]);

  useEffect(() => {
    void readMenu();
  }, [readMenu]);

  return { data, readStatus, readMenu, setCart, emptyCart: () => setCart(EMPTY_CART) };
}
