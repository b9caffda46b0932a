/** What the guest types on the kiosk, and how it is shown: money, names, the stand number, the invoice. */

const trUpper = (text: string) => text.toLocaleUpperCase('tr-TR');
const trLower = (text: string) => text.toLocaleLowerCase('tr-TR');

/** 36000 → "360 ₺", 36050 → "360,50 ₺" (Turkish grouping). */
export function kioskMoney(minor: number): string {
  const whole = minor % 100 === 0;
  const amount = (minor / 100).toLocaleString('tr-TR', { minimumFractionDigits: whole ? 0 : 2, maximumFractionDigits: whole ? 0 : 2 });
  return `${amount} ₺`;
}

/** The card device's display: two decimals, no currency sign. */
export const deviceAmount = (minor: number) => (minor / 100).toLocaleString('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** The stand-in for a picture that did not load: the first letters of at most two words. */
export function initials(name: string): string {
  return trUpper(
    name
      .split(/\s+/)
      .filter(Boolean)
      .slice(0, 2)
      .map((word) => [...word][0])
      .join(''),
  );
}

/** " ayşe  nur " → "Ayşe Nur": trimmed, each word capitalised the Turkish way, cut to 30. */
export function titleCase(name: string): string {
  return trLower(name.trim())
    .split(/\s+/)
    .filter(Boolean)
    .map((word) => trUpper([...word][0]) + [...word].slice(1).join(''))
    .join(' ')
    .slice(0, 30);
}

export const MAX_NAME = 30;

/** A key on the name keyboard: at most 30 characters, no leading space. */
export function typeName(name: string, key: string): string {
  if (key === '⌫') return [...name].slice(0, -1).join('');
  const next = name + key;
  if (next.trimStart() !== next) return name;
  return [...next].length > MAX_NAME ? name : next;
}

/** A key on the stand pad: at most 3 digits, no leading zero, C clears, ⌫ takes one back. */
export function typeTent(tent: string, key: string): string {
  if (key === 'C') return '';
  if (key === '⌫') return tent.slice(0, -1);
  if (!/^\d$/.test(key) || tent.length >= 3) return tent;
  if (key === '0' && tent === '') return tent;
  return tent + key;
}

/** A phone as the invoice keeps it: "+90" and ten digits when it is a Turkish number, else its digits. */
export function normalisePhone(typed: string): string {
  const trimmedText = typed.trim();
  if (trimmedText.startsWith('+')) return '+' + trimmedText.slice(1).replace(/\D/g, '');
  let digits = trimmedText.replace(/\D/g, '');
  if (digits.startsWith('0090')) digits = digits.slice(4);
  else if (digits.startsWith('90') && digits.length === 12) digits = digits.slice(2);
  else if (digits.startsWith('0') && digits.length === 11) digits = digits.slice(1);
  return digits.length === 10 && /^[2345]/.test(digits) ? `+90${digits}` : digits;
}

export type InvoiceKind = 'INDIVIDUAL' | 'COMPANY';
export type Delivery = 'SMS' | 'EMAIL';

export interface InvoiceDraft {
  kind: InvoiceKind;
  taxNumber: string;
  title: string;
  taxOffice: string;
  city: string;
  district: string;
  address: string;
  phone: string;
  email: string;
  delivery: Delivery;
}

export type InvoiceField = 'taxNumber' | 'title' | 'taxOffice' | 'city' | 'district' | 'address' | 'phone' | 'email';

export const FIELD_LIMITS: Record<InvoiceField, number> = {
  taxNumber: 11,
  title: 80,
  taxOffice: 40,
  city: 30,
  district: 30,
  address: 120,
  phone: 11,
  email: 80,
};

export const isDigitField = (field: InvoiceField) => field === 'taxNumber' || field === 'phone';

/** The fields the form asks for, in order, for this kind and delivery. */
export function invoiceFields(draft: InvoiceDraft): InvoiceField[] {
  return [
    'taxNumber',
    'title',
    ...(draft.kind === 'COMPANY' ? (['taxOffice'] as const) : []),
    'city',
    'district',
    'address',
    draft.delivery === 'SMS' ? 'phone' : 'email',
  ];
}

/** A key typed into a field of the invoice form. */
export function typeInvoice(draft: InvoiceDraft, field: InvoiceField, key: string): string {
  const held = draft[field];
  if (key === '⌫') return [...held].slice(0, -1).join('');
  if (isDigitField(field) && !/^\d$/.test(key)) return held;
  const limit = field === 'taxNumber' ? (draft.kind === 'COMPANY' ? 10 : 11) : FIELD_LIMITS[field];
  let next = held + (field === 'email' ? trLower(key).replace(/ı/g, 'i') : key);
  next = next.trimStart();
  return [...next].length > limit ? held : next;
}

export type InvoiceFault = 'inv.badTckn' | 'inv.badVkn' | 'inv.required' | 'inv.badPhone' | 'inv.badEmail';

/** The first thing wrong with the form, or null when it can be saved. */
export function invoiceFault(draft: InvoiceDraft): InvoiceFault | null {
  const company = draft.kind === 'COMPANY';
  const length = company ? 10 : 11;
  if (!new RegExp(`^\\d{${length}}$`).test(draft.taxNumber) || (!company && draft.taxNumber.startsWith('0'))) {
    return company ? 'inv.badVkn' : 'inv.badTckn';
  }
  if (!draft.title.trim() || !draft.city.trim() || !draft.district.trim() || (company && !draft.taxOffice.trim())) return 'inv.required';
  if (draft.delivery === 'SMS' && !/^\+905\d{9}$/.test(normalisePhone(draft.phone))) return 'inv.badPhone';
  if (draft.delivery === 'EMAIL' && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(draft.email.trim())) return 'inv.badEmail';
  return null;
}

/** The billing record the session keeps for a valid form. */
export function billingOf(draft: InvoiceDraft): Record<string, unknown> {
  const company = draft.kind === 'COMPANY';
  return {
    kind: draft.kind,
    taxNumber: draft.taxNumber,
    title: draft.title.trim(),
    ...(company ? { taxOffice: draft.taxOffice.trim() } : {}),
    city: draft.city.trim(),
    district: draft.district.trim(),
    ...(draft.address.trim() ? { address: draft.address.trim() } : {}),
    sendTo: draft.delivery,
    ...(draft.delivery === 'EMAIL' ? { email: draft.email.trim() } : { phone: normalisePhone(draft.phone) }),
  };
}

/** The form opened over a stored billing record (or empty). */
export function draftOf(billing: Record<string, unknown> | null): InvoiceDraft {
  const textOf = (key: string) => (typeof billing?.[key] === 'string' ? (billing[key] as string) : '');
  const email = textOf('email');
  const stored = textOf('sendTo');
  const phone = textOf('phone');
  return {
    kind: textOf('kind') === 'COMPANY' ? 'COMPANY' : 'INDIVIDUAL',
    taxNumber: textOf('taxNumber'),
    title: textOf('title'),
    taxOffice: textOf('taxOffice'),
    city: textOf('city'),
    district: textOf('district'),
    address: textOf('address'),
    phone: phone.startsWith('+90') ? '0' + phone.slice(3) : phone,
    email,
    delivery: stored === 'SMS' || stored === 'EMAIL' ? stored : email ? 'EMAIL' : 'SMS',
  };
}
