import type { ReactNode } from 'react';
import { useKiosk } from '../KioskContext';
import { useStaff } from './StaffContext';

/** A staff page: its title with "Geri" (to the menu) and "Çıkış" (back to the guest screen). */
export function StaffPage({ title, children }: { title: string; children: ReactNode }) {
  const { back } = useStaff();
  const { restart } = useKiosk();
  return (
    <div className="s-page">
      <header className="s-header">
        <button type="button" className="s-button" onClick={() => back()}>
          Geri
        </button>
        <h1>{title}</h1>
        <button type="button" className="s-button" onClick={restart}>
          Çıkış
        </button>
      </header>
      <div className="s-body">{children}</div>
    </div>
  );
}

export function money(minor: number): string {
  const lira = (minor / 100).toLocaleString('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `${lira} ₺`;
}

export const PAYMENT_LABELS: Record<string, string> = {
  CASH: 'Nakit',
  CARD: 'Kart',
  MEAL_CARD: 'Yemek kartı',
  MOBILE: 'Mobil',
  VOUCHER: 'Çek',
  ON_ACCOUNT: 'Cari',
  PLATFORM_PREPAID: 'Platform',
  BANK_TRANSFER: 'Havale',
};
