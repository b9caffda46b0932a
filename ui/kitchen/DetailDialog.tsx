import type { ReadyTicket } from '../common/api.gen';
import { useDialogKeys } from '../common/dialogKeys';
import { minutesSeconds, pieces } from './format';

/** A ready ticket's times and items, with the recall back to the kitchen. */
export function DetailDialog({ ticket, close, recall }: { ticket: ReadyTicket; close: () => void; recall: () => void }) {
  useDialogKeys({ onDismiss: close });
  const title = `Sipariş ${ticket.displayNumber} ayrıntısı`;
  return (
    <div className="k-backdrop" onClick={close}>
      <div role="dialog" aria-modal="true" aria-label={title} className="k-dialog" onClick={(event) => event.stopPropagation()}>
        <header className="k-dialog-head">
          <span className="k-number">#{ticket.displayNumber}</span>
          <span>{ticket.where}</span>
          <button type="button" aria-label="Kapat" onClick={close}>
            ✕
          </button>
        </header>
        <dl className="k-times">
          <dt>Geldi</dt>
          <dd>{ticket.arrived || '—'}</dd>
          <dt>Başladı</dt>
          <dd>{ticket.started ?? '—'}</dd>
          <dt>Hazır</dt>
          <dd>{ticket.ready || '—'}</dd>
          <dt>Hazırlık</dt>
          <dd>{ticket.prepSeconds != null ? minutesSeconds(ticket.prepSeconds) : '—'}</dd>
        </dl>
        <ul className="k-detail-items">
          {ticket.items.map((item) => (
            <li key={item.lineId}>
              {pieces(item.quantityMilli)} × {item.name}
              {item.options.length > 0 && <span className="k-option"> {item.options.join(' · ')}</span>}
              {item.note && <span className="k-note"> Not: {item.note}</span>}
            </li>
          ))}
        </ul>
        {ticket.pickupName && <p className="k-name">{ticket.pickupName}</p>}
        <button type="button" className="k-act" onClick={recall}>
          Mutfağa geri çağır
        </button>
      </div>
    </div>
  );
}
