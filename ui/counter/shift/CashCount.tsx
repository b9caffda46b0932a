import { useEffect, useState } from 'react';
import type { CountTotal } from '../../common/api.gen';
import type { Actions } from '../../common/actions';
import { money } from '../../common/format';
import type { Counts } from './useShift';

/** One row per denomination with − and +; the core adds the rows and the total up. */
export function CashCount({
  actions,
  counts,
  onPiece,
}: {
  actions: Actions;
  counts: Counts;
  onPiece: (denomination: number, delta: number) => void;
}) {
  const [total, setTotal] = useState<CountTotal | null>(null);
  useEffect(() => {
    let current = true;
    void actions.read('shift.count', { counts }).then((answer) => {
      if (!current) return;
      if (answer.ok) setTotal(answer);
      else actions.notify('bad', answer.message);
    });
    return () => {
      current = false;
    };
  }, [actions, counts]);

  if (!total) return <p>Yükleniyor…</p>;
  return (
    <div className="c-count">
      <ul className="c-count-rows">
        {total.rows.map((row) => (
          <li key={row.denominationMinor} className="c-count-row" data-denomination={row.denominationMinor}>
            <span className="c-count-label">{row.label}</span>
            <button type="button" aria-label={`${row.label} eksilt`} disabled={row.count === 0} onClick={() => onPiece(row.denominationMinor, -1)}>
              −
            </button>
            <span className="c-count-pieces" aria-label={`${row.label} adedi`}>
              {row.count}
            </span>
            <button type="button" aria-label={`${row.label} ekle`} onClick={() => onPiece(row.denominationMinor, 1)}>
              +
            </button>
            <span className="c-money c-count-amount">{money(row.amountMinor)}</span>
          </li>
        ))}
      </ul>
      <p className="c-count-total">
        Saydığınız toplam <strong className="c-money" data-testid="count-total">{money(total.totalMinor)}</strong>
      </p>
    </div>
  );
}
