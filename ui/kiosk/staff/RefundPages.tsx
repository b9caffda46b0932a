import { useEffect, useState } from 'react';
import { useKiosk } from '../KioskContext';
import { DayChips, useBusinessDays } from './DayChips';
import { useStaff } from './StaffContext';
import { money, PAYMENT_LABELS, StaffPage } from './StaffPage';
import type { RefundableSale } from './useStaffArea';

const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'Temizle', '0'];

function time(iso: string): string {
  return new Date(iso).toLocaleTimeString('tr-TR', { timeZone: 'Europe/Istanbul', hour: '2-digit', minute: '2-digit' });
}

/** The day's kiosk sales that can still be refunded, found by their number. */
export function RefundList() {
  const { api } = useKiosk();
  const { open } = useStaff();
  const { today, days, date, setDate } = useBusinessDays(6);
  const [sales, setSales] = useState<RefundableSale[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [digits, setDigits] = useState('');

  useEffect(() => {
    setSales(null);
    void api.call('kiosk.refundables', { businessDate: date }).then((answer) => (answer.ok ? setSales(answer.sales) : setFailure(answer.message)));
  }, [api, date]);

  const press = (key: string) => setDigits((held) => (key === 'Temizle' ? '' : held.length < 5 ? held + key : held));
  const shown = sales?.filter((sale) => String(sale.displayNumber).includes(digits)) ?? [];

  return (
    <StaffPage title="İade">
      <DayChips days={days} today={today} date={date} onPick={setDate} />
      <div className="s-filter">
        <span className="s-filter-digits" aria-label="Aranan numara">
          {digits || 'No'}
        </span>
        <div className="s-digits">
          {DIGITS.map((key) => (
            <button key={key} type="button" className="s-key s-key-small" onClick={() => press(key)}>
              {key}
            </button>
          ))}
        </div>
      </div>
      {failure && <p className="s-error">{failure}</p>}
      {!sales && !failure && <p className="s-hint">Satışlar okunuyor…</p>}
      {sales?.length === 0 && <p className="s-hint">Bu gün iade edilebilecek satış yok.</p>}
      <div className="s-list">
        {shown.map((sale) => (
          <button key={sale.checkId} type="button" className="s-list-row" onClick={() => open({ name: 'refund', sale, businessDate: date })}>
            <span>
              No {sale.displayNumber} · {time(sale.at)}
              {sale.pickupName ? ` · ${sale.pickupName}` : ''} · {sale.charges.map((c) => PAYMENT_LABELS[c.paymentType] ?? c.paymentType).join(', ')}
            </span>
            <span>{money(sale.totalMinor)}</span>
          </button>
        ))}
      </div>
    </StaffPage>
  );
}

/** One sale's refund: the charge, how the money goes back, and the lines that came back. */
export function RefundPage({ sale, businessDate }: { sale: RefundableSale; businessDate: string }) {
  const { api } = useKiosk();
  const { back, person } = useStaff();
  const [paymentId, setPaymentId] = useState(sale.charges[0]?.paymentId ?? '');
  const [inCash, setInCash] = useState(false);
  const [lineIds, setLineIds] = useState<string[]>([]);
  const [amount, setAmount] = useState(0);
  const [asking, setAsking] = useState(false);
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const charge = sale.charges.find((c) => c.paymentId === paymentId);
  const label = charge ? (PAYMENT_LABELS[charge.paymentType] ?? charge.paymentType) : '';

  // The core values the chosen lines (their discounts and share of the check's adjustments).
  useEffect(() => {
    if (lineIds.length === 0) return setAmount(0);
    void api.call('kiosk.refundValue', { checkId: sale.checkId, businessDate, lineIds }).then((answer) => answer.ok && setAmount(answer.amountMinor));
  }, [api, sale.checkId, businessDate, lineIds]);

  const toggle = (id: string) => setLineIds((held) => (held.includes(id) ? held.filter((x) => x !== id) : [...held, id]));
  const refund = async () => {
    setAsking(false);
    setRunning(true);
    const answer = await api.call('kiosk.refund', { checkId: sale.checkId, businessDate, refundedPaymentId: paymentId, lineIds, inCash });
    setRunning(false);
    if (!answer.ok) return setMessage(answer.message);
    const paidBack = inCash ? 'Nakit' : label;
    back(`No ${sale.displayNumber}: ${money(answer.amountMinor)} iade edildi (${paidBack})${answer.receiptNo ? ` · iade belgesi ${answer.receiptNo}` : ''}. İadeyi yapan: ${person?.name ?? ''}.`);
  };

  return (
    <StaffPage title={`İade · No ${sale.displayNumber}`}>
      <section className="s-card">
        <h3>Ödeme</h3>
        {sale.charges.map((c) => (
          <button key={c.paymentId} type="button" className={`s-choice${c.paymentId === paymentId ? ' s-choice-on' : ''}`} onClick={() => setPaymentId(c.paymentId)}>
            {PAYMENT_LABELS[c.paymentType] ?? c.paymentType} {money(c.amountMinor)} · iade edilebilir {money(c.refundableMinor)}
          </button>
        ))}
        {charge && charge.paymentType !== 'CASH' && (
          <div className="s-chips">
            <button type="button" className={`s-chip${inCash ? '' : ' s-chip-on'}`} onClick={() => setInCash(false)}>
              {label} ile geri ver
            </button>
            <button type="button" className={`s-chip${inCash ? ' s-chip-on' : ''}`} onClick={() => setInCash(true)}>
              Nakit geri ver
            </button>
          </div>
        )}
        <p className="s-hint">
          İade belgesini kioskun yazarkasası keser (satış onun üzerinde). Kartla geri vermede iade aynı karta yazarkasada yapılır; müşteri kartını cihaza okutur. Nakit geri vermede parayı siz verirsiniz.
        </p>
      </section>
      <section className="s-card">
        <h3>Geri gelen ürünler</h3>
        {sale.lines.map((line) => (
          <button key={line.lineId} type="button" role="checkbox" aria-checked={lineIds.includes(line.lineId)} className="s-choice" onClick={() => toggle(line.lineId)}>
            {lineIds.includes(line.lineId) ? '☑' : '☐'} {line.quantityMilli / 1000} × {line.name}
            {line.options.length > 0 ? ` (${line.options.join(', ')})` : ''} · {money(line.valueMinor)}
          </button>
        ))}
      </section>
      {message && (
        <p className="s-error" role="alert">
          {message}
        </p>
      )}
      {asking ? (
        <div className="s-confirm" role="alertdialog" aria-label="İade onayı">
          <p>
            No {sale.displayNumber}: {money(amount)} iade edilsin mi?
          </p>
          <button type="button" className="s-button" onClick={() => setAsking(false)}>
            Vazgeç
          </button>
          <button type="button" className="s-button s-danger" onClick={() => void refund()}>
            İade et
          </button>
        </div>
      ) : (
        <button type="button" className="s-button s-wide s-danger" disabled={!charge || lineIds.length === 0 || running} onClick={() => setAsking(true)}>
          {running ? 'Yazarkasa iade belgesi kesiyor…' : `İade et · ${money(amount)}`}
        </button>
      )}
    </StaffPage>
  );
}
