// Customers and accounts as the counter lists them: phone numbers in their stored and shown forms,
// address buttons and account balances.

export interface CustomerAddress {
  id: string;
  label?: string | null;
  line: string;
  district?: string | null;
  city?: string | null;
  directions?: string | null;
}

export interface Customer {
  id: string;
  fullName: string;
  phone?: string | null;
  addresses?: CustomerAddress[];
  billing?: Record<string, unknown> | null;
  orderCount?: number;
}

export interface Account {
  id: string;
  code?: string | null;
  title: string;
  taxNumber?: string | null;
  phone?: string | null;
  balanceMinor: number;
  riskLimitMinor?: number | null;
  customerId?: string | null;
}

/**
 * The stored form of a phone number: a number typed with "+" keeps "+" and its digits; otherwise
 * a leading "0090", "90" (12 digits) or "0" (11 digits) goes, and 10 digits starting with 2 to 5
 * become "+90…"; anything else stays as digits.
 */
export function normalisePhone(text: string): string {
  const digits = text.replace(/\D/g, '');
  if (text.trim().startsWith('+')) return `+${digits}`;
  let national = digits;
  if (national.startsWith('0090')) national = national.slice(4);
  else if (national.length === 12 && national.startsWith('90')) national = national.slice(2);
  else if (national.length === 11 && national.startsWith('0')) national = national.slice(1);
  return /^[2-5]\d{9}$/.test(national) ? `+90${national}` : national;
}

/** A phone number as the screen shows it to the cashier, most digits hidden. */
export function maskPhone(phone: string): string {
  let digits = phone.replace(/\D/g, '');
  if (digits.length === 12 && digits.startsWith('90')) digits = `0${digits.slice(2)}`;
  if (digits.length === 11) return `${digits.slice(0, 4)} *** ${digits.slice(7, 9)} ${digits.slice(9, 11)}`;
  return digits.replace(/\d(?=\d{4})/g, '*');
}

/** The label of an address button: its label, ": " and the first 28 characters of its line. */
export function addressButton(address: CustomerAddress): string {
  return `${address.label || 'Adres'}: ${address.line.slice(0, 28)}`;
}

/** An account's balance as the list shows it, with its risk limit when set. */
export function accountBalance(account: Account, money: (minor: number) => string): string {
  const balance =
    account.balanceMinor > 0
      ? `${money(account.balanceMinor)} borçlu`
      : account.balanceMinor < 0
        ? `${money(-account.balanceMinor)} alacaklı`
        : 'bakiye yok';
  return account.riskLimitMinor != null ? `${balance} · limit ${money(account.riskLimitMinor)}` : balance;
}
