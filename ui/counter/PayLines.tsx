import { money, quantityText } from '../common/format';
import type { SplitMode } from './tenders';
import type { TicketLine } from './ticketTypes';

export const MODES: { id: SplitMode; label: string }[] = [
  { id: 'ALL', label: 'Tamamı' },
  { id: 'ITEMS', label: 'Ürüne göre' },
  { id: 'PERSON', label: 'Kişi başı' },
];

/** How the check is paid now (all, some lines, per person) and its lines, paid ones marked. */
export function PayLines({
  mode,
  persons,
  lines,
  selected,
  busy,
  onMode,
  onPersons,
  onToggle,
  onSplit,
}: {
  mode: SplitMode;
  persons: number;
  lines: TicketLine[];
  selected: string[];
  busy: boolean;
  onMode: (mode: SplitMode) => void;
  onPersons: (persons: number) => void;
  onToggle: (lineId: string) => void;
  onSplit: (lineId: string) => void;
}) {
  return (
    <>
      <div className="c-row" role="tablist" aria-label="Ödeme şekli">
        {MODES.map((m) => (
          <button key={m.id} type="button" role="tab" aria-selected={mode === m.id} className={mode === m.id ? 'c-chip c-chip-on' : 'c-chip'} disabled={busy} onClick={() => onMode(m.id)}>
            {m.label}
          </button>
        ))}
      </div>
      {mode === 'ITEMS' && <p className="c-muted">Ödenecek ürünleri seçin; her seçim ayrı mali fiş olur.</p>}
      {mode === 'PERSON' && (
        <div className="c-stepper" aria-label="Kişi sayısı">
          <button type="button" aria-label="Bir kişi az" disabled={persons <= 2} onClick={() => onPersons(persons - 1)}>
            −
          </button>
          <output>{persons} kişi</output>
          <button type="button" aria-label="Bir kişi fazla" disabled={persons >= 20} onClick={() => onPersons(persons + 1)}>
            +
          </button>
        </div>
      )}
      <ul className="c-pay-lines" aria-label="Ürünler">
        {lines.map((line) => (
          <li key={line.lineId} className={line.paid ? 'c-paid' : ''}>
            {mode === 'ITEMS' && !line.paid ? (
              <label className="c-check-label">
                <input type="checkbox" checked={selected.includes(line.lineId)} onChange={() => onToggle(line.lineId)} />
                {quantityText(line.quantityMilli, line.weighed)} × {line.name}
              </label>
            ) : (
              <span>
                {quantityText(line.quantityMilli, line.weighed)} × {line.name}
              </span>
            )}
            {line.paid && <span className="c-state">Ödendi</span>}
            <b className="c-money">{money(line.totalMinor)}</b>
            {line.discountMinor > 0 && <small className="c-money">−{money(line.discountMinor)}</small>}
            {mode === 'ITEMS' && !line.paid && !line.weighed && line.quantityMilli > 1000 && (
              <button type="button" onClick={() => onSplit(line.lineId)}>
                1 adet ayır
              </button>
            )}
          </li>
        ))}
      </ul>
    </>
  );
}
