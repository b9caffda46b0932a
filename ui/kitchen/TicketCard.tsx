import type { KitchenItem, StationTicket } from '../common/api.gen';
import { minutesSeconds, pieces } from './format';

function Item({ item, toggle }: { item: KitchenItem; toggle: () => void }) {
  return (
    <li>
      <button
        type="button"
        className={`k-item${item.done ? ' k-done' : ''}${item.voided ? ' k-voided' : ''}`}
        aria-pressed={item.done}
        disabled={item.voided}
        onClick={toggle}
      >
        <span className="k-item-name">
          {pieces(item.quantityMilli)} {item.name}
          {item.voided && <span className="k-tag">İPTAL</span>}
        </span>
        {item.options.map((option) => (
          <span key={option} className="k-option">
            {option}
          </span>
        ))}
        {item.note && <span className="k-note">Not: {item.note}</span>}
        {item.fromName && <span className="k-from">{item.fromName}</span>}
      </button>
    </li>
  );
}

/** One ticket of the station: number and round, age, destination, items, kitchen notes and its action. */
export function TicketCard({
  ticket,
  busy,
  act,
  toggle,
}: {
  ticket: StationTicket;
  busy: boolean;
  act: () => void;
  toggle: (lineId: string) => void;
}) {
  return (
    <article
      className={`k-card k-level-${ticket.level.toLowerCase()} k-kind-${ticket.kind}`}
      aria-label={`Sipariş ${ticket.displayNumber}`}
      data-level={ticket.level}
      data-kind={ticket.kind}
    >
      <header className="k-card-head">
        <span className="k-number">
          #{ticket.displayNumber}
          {ticket.roundNo > 1 && <span className="k-round">EK {ticket.roundNo}</span>}
        </span>
        <span className="k-age">{minutesSeconds(ticket.ageSeconds)}</span>
      </header>
      <p className="k-where">
        {ticket.where}
        {ticket.name && <span className="k-name"> · {ticket.name}</span>}
      </p>
      <ul className="k-items">
        {ticket.items.map((item) => (
          <Item key={item.lineId} item={item} toggle={() => toggle(item.lineId)} />
        ))}
      </ul>
      {ticket.notes.length > 0 && (
        <ul className="k-notes" aria-label="Mutfağa notlar">
          {ticket.notes.map((note) => (
            <li key={note.id}>
              NOT {note.text} <time>{note.time}</time>
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="k-act" disabled={busy} onClick={act}>
        {ticket.status === 'NEW' ? 'Hazırlamaya başla' : 'Hazır'}
      </button>
    </article>
  );
}
