import type { WaitingTotal } from '../common/api.gen';
import { pieces } from './format';

/** What the shown tickets still need, added up by item, largest first. */
export function TotalsPanel({ totals }: { totals: WaitingTotal[] }) {
  return (
    <aside className="k-panel" aria-label="Toplam bekleyen">
      <h2>Toplam bekleyen</h2>
      {totals.length === 0 ? (
        <p className="k-empty">—</p>
      ) : (
        <ul className="k-totals">
          {totals.map((total) => (
            <li key={total.name}>
              <strong>{pieces(total.quantityMilli)}</strong> {total.name}
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
