// What the kiosk screen reads from the core, named for the screen.
import type { ApiClient, Cart, CashRequested, KioskMenu, PlacedOrder, ResultOf } from '../common/api.gen';
import type { Language } from './texts';
import type { Picks } from './productChoice';

export type KioskApi = ApiClient;
export type KioskStatus = Extract<ResultOf<'kiosk.state'>, { ok: true }>;
export type { Cart, CashRequested, KioskMenu, PlacedOrder };

export type DevicePayment = 'CARD' | 'MEAL_CARD' | 'CASH';
export type PaymentWay = DevicePayment | 'COUNTER';

export type Page =
  | { name: 'attract' }
  | { name: 'service' }
  | { name: 'menu'; categoryId?: string }
  | { name: 'product'; productId: string; editKey?: string }
  | { name: 'cart' }
  | { name: 'payment' }
  | { name: 'card'; paymentType: DevicePayment; provider?: string }
  | { name: 'success'; order: PlacedOrder }
  | { name: 'cash'; cash: CashRequested }
  | { name: 'staff' };

/** What the guest chose for a cart entry, kept by the screen so the entry can be shown and edited. */
export interface EntryChoice {
  picks: Picks;
  note: string;
}

export interface Appearance {
  logoUrl: string | null;
  slides: string[];
  slideSeconds: number;
  accentColor: string;
  languages: Language[];
  payments: PaymentWay[];
  welcome: { title?: string; subtitle?: string } | null;
}

export interface FlowSettings {
  pickupNameMode: 'OFF' | 'OPTIONAL' | 'REQUIRED';
  tableTent: 'OFF' | 'OPTIONAL' | 'REQUIRED';
  idleResetSeconds: number;
  paymentIdleSeconds: number;
  idlePromptSeconds: number;
  successSeconds: number;
  cashInfoSeconds: number;
  cashQrExpiryMinutes: number;
  successMessage: unknown;
}
