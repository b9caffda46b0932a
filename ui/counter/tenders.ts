// The payment view's tender rules. Amounts come from the core (what is payable, what remains, the
// change and the shares per person); the rules here only decide which tender a tap adds.
import type { TenderRequest } from '../common/api.gen';

export type PaymentType = TenderRequest['paymentType'];

export type SplitMode = 'ALL' | 'ITEMS' | 'PERSON';

export interface Tender {
  paymentType: PaymentType;
  amountMinor: number;
  tenderedMinor?: number;
  /** A meal-card firm's code; none: the device asks. */
  provider?: string;
  accountId?: string;
  accountTitle?: string;
  /** Refused by the device: shown marked, neither counted nor sent again. */
  declined?: boolean;
}

export const CARD_OVER_REMAINING = 'Kartla kalan tutardan fazlası alınamaz';
export const ACCOUNT_OVER_REMAINING = 'Cariye kalan tutardan fazlası yazılamaz';

/** The digits typed on the keypad as kuruş (at most 9 digits); 0 when empty. */
export function typedMinor(typed: string): number {
  return typed === '' ? 0 : Number(typed);
}

/** A keypad key pressed on the typed amount: digits and "00" append, "Sil" removes the last. */
export function pressKey(typed: string, key: string): string {
  if (key === 'Sil') return typed.slice(0, -1);
  const next = (typed + key).replace(/^0+/, '');
  return next.length <= 9 ? next : typed;
}

/**
 * The tender a method adds against `remaining`: the typed amount, else the remaining amount. Cash
 * takes at most what remains and keeps the typed amount as handed over; a card may not take more.
 */
export function tenderFor(paymentType: PaymentType, typed: number, remaining: number): Tender | { refused: string } | null {
  if (remaining <= 0) return null;
  const asked = typed > 0 ? typed : remaining;
  if (paymentType === 'CASH') return { paymentType, amountMinor: Math.min(asked, remaining), tenderedMinor: asked };
  if (asked > remaining) return { refused: CARD_OVER_REMAINING };
  return { paymentType, amountMinor: asked };
}

/** What a charge to an account takes: the typed amount, else what remains, never more than that. */
export function accountAmount(typed: number, remaining: number): number | { refused: string } {
  const asked = typed > 0 ? typed : remaining;
  if (asked <= 0 || asked > remaining) return { refused: ACCOUNT_OVER_REMAINING };
  return asked;
}

export const RECEIVED_BELOW_SHARE = 'Alınan nakit kişinin payından az olamaz';

/** One cash tender per person from the core's shares, each handed over exactly. */
export function personTenders(shares: number[]): Tender[] {
  return shares.map((amountMinor) => ({ paymentType: 'CASH' as const, amountMinor, tenderedMinor: amountMinor }));
}

/** A person's tender paid another way: cash is handed over exactly until the cashier types more. */
export function withMethod(tender: Tender, paymentType: PaymentType): Tender {
  const { amountMinor } = tender;
  return paymentType === 'CASH' ? { paymentType, amountMinor, tenderedMinor: amountMinor } : { paymentType, amountMinor };
}

/** The cash a person handed over, typed on the keypad: never less than their share. */
export function withReceived(tender: Tender, typed: number): Tender | { refused: string } {
  if (typed < tender.amountMinor) return { refused: RECEIVED_BELOW_SHARE };
  return { ...tender, tenderedMinor: typed };
}

/** The tenders still to be taken: those the device has not refused. */
export function liveTenders(tenders: Tender[]): Tender[] {
  return tenders.filter((tender) => !tender.declined);
}

/**
 * After the device refused a payment: the tenders other than cash are marked refused (a card, a
 * meal card, a charge), so one tap can put cash in their place; all-cash tenders stay for a retry.
 */
export function markRefused(tenders: Tender[]): Tender[] {
  if (!tenders.some((tender) => !tender.declined && tender.paymentType !== 'CASH')) return tenders;
  return tenders.map((tender) => (tender.paymentType === 'CASH' ? tender : { ...tender, declined: true }));
}

/** What the cashier is told to do next. */
export function guidance(args: { payable: number; tenders: number; remaining: number; mode: SplitMode }, moneyText: (minor: number) => string): string {
  if (args.payable <= 0) return args.mode === 'ITEMS' ? 'Ödenecek ürünleri seçin.' : 'Ödenecek bir şey kalmadı.';
  if (args.tenders === 0)
    return 'Ortadaki Nakit, Kart ya da Yemek kartı düğmesine dokunun (tutar girmezseniz kalanın tamamı eklenir), sonra Ödemeyi al.';
  if (args.remaining > 0) return `Kalan ${moneyText(args.remaining)} için ödeme ekleyin.`;
  if (args.remaining < 0) return 'Ödemeler tutarı aşıyor; birini silin.';
  return '';
}
