import { createContext, useContext } from 'react';
import type { LinkStatus } from '../common/api.gen';
import type { Appearance, Cart, EntryChoice, FlowSettings, KioskApi, KioskMenu, KioskStatus, Page } from './kioskTypes';
import type { Language, TextKey } from './texts';

/** Guest order details the screen holds until the session takes them. */
export interface OrderDetails {
  serviceType: 'DINE_IN' | 'TAKEAWAY';
  name: string;
  tent: string;
  billing: Record<string, unknown> | null;
}

export interface Kiosk {
  api: KioskApi;
  language: Language;
  t: (key: TextKey, values?: Record<string, string | number>) => string;
  status: KioskStatus;
  menu: KioskMenu;
  cart: Cart;
  link: LinkStatus | null;
  appearance: Appearance;
  flow: FlowSettings;
  order: OrderDetails;
  entries: Record<string, EntryChoice>;
  go: (page: Page) => void;
  restart: () => void;
  setLanguage: (language: Language) => void;
  setAccessible: (on: boolean) => void;
  setBusy: (busy: boolean) => void;
  setCart: (cart: Cart) => void;
  setEntry: (key: string, choice: EntryChoice | null) => void;
  setOrder: (details: Partial<OrderDetails>) => Promise<void>;
  /** A picture path of the hub as an address the page can load. */
  picture: (path: string | null | undefined) => string | null;
}

export const KioskContext = createContext<Kiosk | null>(null);

export function useKiosk(): Kiosk {
  const kiosk = useContext(KioskContext);
  if (!kiosk) throw new Error('useKiosk outside the kiosk screen');
  return kiosk;
}
