// Names the counter gives to checks, service types and channels.
import type { Check } from '../common/types';

export const SERVICE_LABELS: Record<string, string> = {
  TAKEAWAY: 'Paket / gel-al',
  DINE_IN: 'Restoranda',
  DELIVERY: 'Paket servis',
};

export const CHANNEL_LABELS: Record<string, string> = {
  KIOSK: 'Kiosk',
  POS: 'Kasa',
  WAITER: 'Garson',
  QR_TABLE: 'Masa QR',
  DELIVERY_PLATFORM: 'Paket servis platformu',
};

export const PAYMENT_LABELS: Record<string, string> = {
  CASH: 'Nakit',
  CARD: 'Kredi / banka kartı',
  MEAL_CARD: 'Yemek kartı',
  ON_ACCOUNT: 'Cari (veresiye)',
};

export const VOID_REASONS = ['Yanlış sipariş', 'Müşteri vazgeçti', 'Ürün bozuk', 'Geç kaldı'];
export const DISCOUNT_REASONS = ['Müdavim', 'Personel', 'Şikâyet', 'Kampanya dışı'];
export const LINE_DISCOUNT_PERCENTS = [5, 10, 15, 20, 50];
export const CHECK_DISCOUNT_PERCENTS = [5, 10, 15, 20];
export const CHECK_DISCOUNT_REASON = 'Adisyon indirimi';
export const NOTE_PHRASES = ['Doğum günü', 'Alerji var', 'Acelesi var', 'Çocuk var', 'Fatura istiyor', 'Servis bekleyecek'];

/** The ticket's title: pick-up name, else table name, else "Adisyon #{number}". */
export function checkTitle(check: Check, tableName: string | null): string {
  return check.pickupName ?? tableName ?? `Adisyon #${check.displayNumber}`;
}

/** A current kiosk order that waits for cash at the counter. */
export function awaitsCash(ticket: { check: Pick<Check, 'status'> } | null): boolean {
  return ticket !== null && ticket.check.status === 'AWAITING_CASH_PAYMENT';
}
