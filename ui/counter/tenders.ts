// The payment view's tender rules. Amounts come from the core (what is payable, what remains, the
// change and the shares per person); the rules here only decide which tender a tap adds.

export type SplitMode = 'ALL' | 'ITEMS' | 'PERSON';

export interface Tender {
  paymentType: string;
  amountMinor: number;
  tenderedMinor?: number;
  /** A meal-card firm's code; none: the device asks. */
  provider?: string;
  accountId?: string;
  accountTitle?: string;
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
export function tenderFor(paymentType: string, typed: number, remaining: number): Tender | { refused: string } | null {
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

/** One tender per person from the core's shares: card, or cash for a delivery check. */
export function personTenders(shares: number[], delivery: boolean): Tender[] {
  return shares.map((amountMinor) => (delivery ? { paymentType: 'CASH', amountMinor, tenderedMinor: amountMinor } : { paymentType: 'CARD', amountMinor }));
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
