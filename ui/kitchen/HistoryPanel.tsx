import type { ReadyTicket } from '../common/api.gen';
import { minutesSeconds } from './format';

/** The station's ready tickets of the last hours, newest first; each opens its detail. */
export function HistoryPanel({
  history,
  averageSeconds,
  open,
}: {
  history: ReadyTicket[];
  averageSeconds: number | null | undefined;
  open: (ticket: ReadyTicket) => void;
}) {
  return (
    <aside className="k-panel" aria-label="Hazırlananlar">
      <h2>
        Hazırlananlar <span className="k-count">{history.length}</span>
      </h2>
      {averageSeconds != null && <p className="k-average">Son siparişlerde ortalama {minutesSeconds(averageSeconds)}</p>}
      {history.length === 0 ? (
        <p className="k-empty">Henüz hazırlanan yok.</p>
      ) : (
        <ul className="k-history">
          {history.map((ticket) => (
            <li key={ticket.ticketId}>
              <button type="button" onClick={() => open(ticket)}>
                <span className="k-number">#{ticket.displayNumber}</span> {ticket.where} <time>{ticket.ready}</time>
              </button>
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
