// How amounts, quantities, dates and phone numbers read on the counter. Display and input only:
// every amount shown was computed by the core.

const MONEY = new Intl.NumberFormat('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const WHOLE_MONEY = new Intl.NumberFormat('tr-TR', { maximumFractionDigits: 2 });

/** 12550 → "125,50 ₺". */
export function money(minor: number): string {
  return `${MONEY.format(minor / 100)} ₺`;
}

/** A quick amount: 20000 → "200 ₺", without ",00". */
export function moneyShort(minor: number): string {
  return `${WHOLE_MONEY.format(minor / 100)} ₺`;
}

/** "12,50", "12.5" or "12" as kuruş; null for anything else. */
export function parseMoneyText(text: string): number | null {
  const match = /^(\d{1,9})(?:[.,](\d{1,2}))?$/.exec(text.trim());
  if (!match) return null;
  return Number(match[1]) * 100 + Number((match[2] ?? '').padEnd(2, '0'));
}

/** A typed weight or count as thousandths: "," reads as the decimal point; null when not accepted. */
export function parseQuantityMilli(text: string, wholeOnly: boolean): number | null {
  const value = Number(text.trim().replace(',', '.'));
  if (text.trim() === '' || !Number.isFinite(value)) return null;
  const milli = Math.round(value * 1000);
  if (milli <= 0) return null;
  if (wholeOnly && milli % 1000 !== 0) return null;
  return milli;
}

/** 2000 → "2", 250 of a weighed product → "0,250 kg". */
export function quantityText(quantityMilli: number, weighed: boolean): string {
  if (weighed) return `${(quantityMilli / 1000).toFixed(3).replace('.', ',')} kg`;
  return String(quantityMilli / 1000).replace('.', ',');
}

const MONTHS = ['Ocak', 'Şubat', 'Mart', 'Nisan', 'Mayıs', 'Haziran', 'Temmuz', 'Ağustos', 'Eylül', 'Ekim', 'Kasım', 'Aralık'];
const WEEKDAYS = ['Paz', 'Pzt', 'Sal', 'Çar', 'Per', 'Cum', 'Cmt'];
const ISTANBUL = 'Europe/Istanbul';

function istanbulParts(at: Date) {
  const parts = new Intl.DateTimeFormat('en-GB', {
    timeZone: ISTANBUL,
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    weekday: 'short',
    hourCycle: 'h23',
  }).formatToParts(at);
  const part = (type: string) => parts.find((p) => p.type === type)?.value ?? '';
  const weekday = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'].indexOf(part('weekday'));
  return { day: Number(part('day')), month: Number(part('month')), hour: part('hour'), minute: part('minute'), weekday };
}

/** The header's date: "13 Aralık Paz". */
export function headerDate(at: Date): string {
  const p = istanbulParts(at);
  return `${p.day} ${MONTHS[p.month - 1]} ${WEEKDAYS[p.weekday]}`;
}

/** "14:05" in the store's time zone. */
export function clockText(at: Date): string {
  const p = istanbulParts(at);
  return `${p.hour}:${p.minute}`;
}

/** How long since `iso`: "3 dk", "1 sa 5 dk". */
export function ageText(iso: string, now: Date): string {
  const minutes = Math.max(0, Math.floor((now.getTime() - Date.parse(iso)) / 60000));
  if (minutes < 60) return `${minutes} dk`;
  return `${Math.floor(minutes / 60)} sa ${minutes % 60} dk`;
}

/** Elapsed seconds as m:ss. */
export function elapsedText(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}
