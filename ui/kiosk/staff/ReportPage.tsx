import { useEffect, useState } from 'react';
import type { ResultOf } from '../../common/api.gen';
import { useKiosk } from '../KioskContext';
import { DayChips, dayName, useBusinessDays } from './DayChips';
import { money, PAYMENT_LABELS, StaffPage } from './StaffPage';

type Report = Extract<ResultOf<'kiosk.report'>, { ok: true }>;
interface DayFigures {
  sales: { checkCount: number; grossMinor: number; discountMinor: number; totalMinor: number; refundMinor: number; netMinor: number; averageCheckMinor: number };
  payments: { paymentType: string; chargeCount: number; netMinor: number; refundMinor: number }[];
  products: { name: string; quantity: number; amountMinor: number }[];
  open: { count: number; dueMinor: number };
  unknownPayments: number;
}

/** The day's sales report, today's or an earlier business day's, and its printout. */
export function ReportPage() {
  const { api } = useKiosk();
  const { today, days, date, setDate } = useBusinessDays(13);
  const [report, setReport] = useState<Report | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    setReport(null);
    void api.call('kiosk.report', { businessDate: date }).then((answer) => (answer.ok ? setReport(answer) : setMessage(answer.message)));
  }, [api, date]);

  const print = async () => setMessage((await api.call('kiosk.printReport', { businessDate: date })).message);
  const figures = report?.report as unknown as DayFigures | undefined;

  return (
    <StaffPage title="Satış raporu">
      <DayChips days={days} today={today} date={date} onPick={setDate} />
      {message && <p className="s-note">{message}</p>}
      {!figures ? (
        <p className="s-hint">Rapor okunuyor…</p>
      ) : (
        <>
          <h2>{dayName(date, true)}</h2>
          {report?.message && <p className="s-warn">{report.message}</p>}
          <div className="s-figures">
            <Figure label="Net satış" value={money(figures.sales.netMinor)} />
            <Figure label="Satış adedi" value={String(figures.sales.checkCount)} />
            <Figure label="Ortalama" value={money(figures.sales.averageCheckMinor)} />
          </div>
          {(figures.open.count > 0 || figures.unknownPayments > 0) && (
            <p className="s-warn">
              {figures.open.count > 0 && `${figures.open.count} adisyon henüz ödenmedi (${money(figures.open.dueMinor)}). `}
              {figures.unknownPayments > 0 && `${figures.unknownPayments} ödemenin sonucu belli değil: gün sonundan önce kasada çözülmeli.`}
            </p>
          )}
          <section className="s-card">
            <h3>Satış</h3>
            <Row label="Brüt" value={money(figures.sales.grossMinor)} />
            {figures.sales.discountMinor > 0 && <Row label="İndirim" value={money(-figures.sales.discountMinor)} />}
            <Row label="Satış" value={money(figures.sales.totalMinor)} />
            {figures.sales.refundMinor > 0 && <Row label="İade" value={money(-figures.sales.refundMinor)} />}
            <Row label="Net" value={money(figures.sales.netMinor)} strong />
          </section>
          <section className="s-card">
            <h3>Ödemeler</h3>
            {figures.payments.length === 0 && <p>Ödeme yok.</p>}
            {figures.payments.map((p) => (
              <Row
                key={p.paymentType}
                label={`${PAYMENT_LABELS[p.paymentType] ?? p.paymentType} (${p.chargeCount})`}
                value={money(p.netMinor) + (p.refundMinor > 0 ? ` · iade ${money(p.refundMinor)}` : '')}
              />
            ))}
          </section>
          <section className="s-card">
            <h3>En çok satanlar</h3>
            {figures.products.length === 0 && <p>Satış yok.</p>}
            {figures.products.slice(0, 10).map((p) => (
              <Row key={p.name} label={`${p.quantity} x ${p.name}`} value={money(p.amountMinor)} />
            ))}
          </section>
          <button type="button" className="s-button s-wide" onClick={() => void print()}>
            Yazdır
          </button>
        </>
      )}
    </StaffPage>
  );
}

export function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="s-figure">
      <span>{label}</span>
      <strong>{value}</strong>
    </div>
  );
}

export function Row({ label, value, strong }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={`s-row${strong ? ' s-row-strong' : ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}
