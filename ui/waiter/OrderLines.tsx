import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { CatalogDisplay, NoteGroupView } from '../common/catalogTypes';
import { money, quantityText } from '../common/format';
import { NoteChips } from '../common/NoteChips';
import type { Ticket, TicketLine } from '../counter/ticketTypes';

const NOTE_MAX = 120;
const STATE_CLASS: Record<string, string> = { Yeni: 'w-state-new', Mutfakta: 'w-state-kitchen', Hazır: 'w-state-ready' };

/** The order's lines with their state; a new line takes a note, any line can be removed. */
export function OrderLines({ actions, catalog, ticket }: { actions: Actions; catalog: CatalogDisplay | null; ticket: Ticket | null }) {
  const [editing, setEditing] = useState<string | null>(null);
  const lines = ticket?.lines ?? [];
  if (lines.length === 0) return <p className="w-muted w-pad">Henüz ürün yok. Menüden ürün ekleyin.</p>;

  const remove = (line: TicketLine) =>
    actions.about(line.name).run('session.voidLine', { lineId: line.lineId, reasonCode: line.sent ? 'MUSTERI_VAZGECTI' : 'EDITED' });
  const productOf = (lineId: string) => ticket?.check.lines.find((l) => l.id === lineId)?.productId ?? '';

  return (
    <ul className="w-lines">
      {lines.map((line) => (
        <li key={line.lineId} className="w-line" data-line={line.name}>
          <div className="w-line-main">
            <div className="w-grow">
              <b>
                {quantityText(line.quantityMilli, line.weighed)} × {line.name}
              </b>
              {line.detail && <div className="w-muted">{line.detail}</div>}
              {line.note && <div className="w-muted">Not: {line.note}</div>}
            </div>
            <span className={`w-state ${STATE_CLASS[line.state] ?? ''}`}>{line.state}</span>
            <span className="c-money">{money(line.totalMinor)}</span>
          </div>
          <div className="w-line-tools">
            {!line.sent && (
              <button type="button" onClick={() => setEditing(editing === line.lineId ? null : line.lineId)}>
                Not
              </button>
            )}
            <button type="button" aria-label={`${line.name} kaldır`} onClick={() => void remove(line)}>
              ×
            </button>
          </div>
          {editing === line.lineId && (
            <NoteEditor
              key={line.lineId}
              initial={line.note ?? ''}
              groups={catalog?.notes[productOf(line.lineId)] ?? []}
              onCancel={() => setEditing(null)}
              onSave={async (note) => {
                const answer = await actions.run('session.updateLine', { lineId: line.lineId, note });
                if (answer.ok) setEditing(null);
              }}
            />
          )}
        </li>
      ))}
    </ul>
  );
}

function NoteEditor({
  initial,
  groups,
  onCancel,
  onSave,
}: {
  initial: string;
  groups: NoteGroupView[];
  onCancel: () => void;
  onSave: (note: string) => void;
}) {
  const [note, setNote] = useState(initial);
  return (
    <div className="w-note-editor">
      <NoteChips groups={groups} note={note} max={NOTE_MAX} onChange={setNote} />
      <input value={note} maxLength={NOTE_MAX} placeholder="Az pişmiş, sos ayrı…" aria-label="Ürün notu" onChange={(e) => setNote(e.target.value)} />
      <div className="w-row">
        <button type="button" onClick={onCancel}>
          Vazgeç
        </button>
        <button type="button" className="c-primary" onClick={() => onSave(note.trim())}>
          Kaydet
        </button>
      </div>
    </div>
  );
}
