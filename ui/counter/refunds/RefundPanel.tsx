import { money } from '../../common/format';
import type { useRefunds } from './useRefunds';

/** The chosen check: which charge gives the money back, which lines come back, and the refund. */
export function RefundPanel({ refunds }: { refunds: ReturnType<typeof useRefunds> }) {
  const { state } = refunds;
  const detail = state.detail!;
  const charge = detail.charges.find((c) => c.paymentId === state.paymentId);
  return (
    <div className="c-refunds-panel" role="region" aria-label={`İade #${detail.displayNumber}`}>
      <h2>
        #{detail.displayNumber} · <span className="c-money">{money(detail.totalMinor)}</span>
      </h2>
      {state.error && (
        <p className="c-refunds-error" role="alert">
          {state.error}
        </p>
      )}
      <div className="c-refunds-charges" role="radiogroup" aria-label="İade edilecek ödeme">
        {detail.charges.map((c) => (
          <button
            key={c.paymentId}
            type="button"
            role="radio"
            aria-checked={c.paymentId === state.paymentId}
            className={c.paymentId === state.paymentId ? 'c-chip c-chip-on' : 'c-chip'}
            onClick={() => refunds.charge(c.paymentId)}
          >
            {c.label} {money(c.amountMinor)}
            {c.receiptNo ? ` · fiş ${c.receiptNo}` : ''} · iade edilebilir {money(c.refundableMinor)}
          </button>
        ))}
      </div>
      {charge?.cashChoice && (
        <div className="c-row" role="radiogroup" aria-label="Nasıl geri verilir">
          <button type="button" role="radio" aria-checked={!state.inCash} className={state.inCash ? 'c-chip' : 'c-chip c-chip-on'} onClick={() => refunds.inCash(false)}>
            {charge.label} ile geri ver
          </button>
          <button type="button" role="radio" aria-checked={state.inCash} className={state.inCash ? 'c-chip c-chip-on' : 'c-chip'} onClick={() => refunds.inCash(true)}>
            Nakit geri ver
          </button>
        </div>
      )}
      <p className="c-hint-plain">
        Yazarkasa iade fişi mi gider pusulası mı keseceğine kendisi karar verir; misafirin T.C. kimlik numarasını ve iade kodunu sorabilir. Nakit
        iade çekmeceden verilir, kart iadesi cihazda aynı karta yapılır. Başka bir yazarkasada yapılmış satış o cihazda iade edilmelidir.
      </p>
      <h3>Geri gelen ürünler</h3>
      <ul className="c-refunds-lines">
        {detail.lines.map((line) => (
          <li key={line.lineId}>
            <label>
              <input type="checkbox" checked={state.lineIds.includes(line.lineId)} onChange={() => refunds.line(line.lineId)} />
              <span>{line.name}</span>
              <span className="c-money">{money(line.valueMinor)}</span>
            </label>
          </li>
        ))}
      </ul>
      {detail.earlier.length > 0 && (
        <p>Önceki iadeler: {detail.earlier.map((refund) => `${refund.label} ${money(refund.amountMinor)}`).join(', ')}</p>
      )}
      <button
        type="button"
        className="c-primary"
        disabled={state.busy || state.lineIds.length === 0 || !charge}
        onClick={() => void refunds.refund()}
      >
        {state.busy ? 'Yazarkasa iade belgesi kesiyor…' : `İade belgesi kes · ${money(detail.selectedMinor)}`}
      </button>
    </div>
  );
}
