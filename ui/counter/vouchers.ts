// Vouchers a closing payment issued, as the cashier reads them out to the guest.
import type { IssuedVoucher } from '../common/api.gen';
import { money } from '../common/format';

const DAY = new Intl.DateTimeFormat('tr-TR', { timeZone: 'Europe/Istanbul', day: '2-digit', month: '2-digit', year: 'numeric' });

/** "HC-7Q4K (50,00 ₺, son gün 12.01.2027)" or "HC-7Q4K (%10, son gün …)". */
export function voucherText(voucher: IssuedVoucher): string {
  const value = voucher.amountMinor != null ? money(voucher.amountMinor) : `%${(voucher.percentBp ?? 0) / 100}`;
  const until = voucher.validTo ? `, son gün ${DAY.format(new Date(voucher.validTo))}` : '';
  return `${voucher.code} (${value}${until})`;
}
