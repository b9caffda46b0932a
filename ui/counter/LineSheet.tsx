import { useState } from 'react';
import type { Actions } from './actions';
import { LINE_DISCOUNT_PERCENTS, VOID_REASONS } from './checkLabels';
import { DiscountPicker, type DiscountChoice } from './DiscountPicker';
import type { NoteGroupView } from './catalogTypes';
import { money } from './format';
import { NoteChips } from './NoteChips';
import type { TicketLine } from './ticketTypes';

const NOTE_MAX = 120;

type Page = 'main' | 'note' | 'discount' | 'void';

/** What can be done to one line: quantity, note, discount, comp, void. */
export function LineSheet({
  actions,
  line,
  noteGroups,
  onClose,
}: {
  actions: Actions;
  line: TicketLine;
  noteGroups: NoteGroupView[];
  onClose: () => void;
}) {
  const [page, setPage] = useState<Page>('main');
  const [note, setNote] = useState(line.note ?? '');
  const [busy, setBusy] = useState(false);

  const act = async (method: string, params: Record<string, unknown>, okText: string | null, close = true) => {
    setBusy(true);
    const result = await actions.run(method, { lineId: line.lineId, ...params });
    setBusy(false);
    if (result.ok) {
      if (okText) actions.notify('ok', okText);
      if (close) onClose();
    }
  };
  const discount = (choice: DiscountChoice) =>
    act('session.discount', { ...choice }, `${line.name}: indirim uygulandı`);
  const quantity = line.quantityMilli / 1000;
  const fixedQuantity = line.sent || line.weighed;

  return (
    <div className="c-sheet" role="region" aria-label={`Satır: ${line.name}`}>
      <div className="c-sheet-head">
        <b>{line.name}</b> <span>{money(line.totalMinor)}</span>
        <button type="button" onClick={onClose} aria-label="Kapat">
          ✕
        </button>
      </div>
      {page === 'main' && (
        <>
          <div className="c-row">
            <button type="button" aria-label="Bir azalt" disabled={busy || fixedQuantity} onClick={() => void act('session.updateLine', { quantity: quantity - 1 }, null, false)}>
              −
            </button>
            <button type="button" aria-label="Bir arttır" disabled={busy || fixedQuantity} onClick={() => void act('session.updateLine', { quantity: quantity + 1 }, null, false)}>
              +
            </button>
            {!line.sent && (
              <button type="button" onClick={() => setPage('note')}>
                Not
              </button>
            )}
            <button type="button" onClick={() => setPage('discount')}>
              İndirim
            </button>
            {!line.comped && (
              <button type="button" disabled={busy} onClick={() => void act('session.discount', { comp: true, reasonCode: 'IKRAM' }, `${line.name} ikram edildi`)}>
                İkram
              </button>
            )}
            <button type="button" onClick={() => setPage('void')}>
              İptal
            </button>
          </div>
          {line.sent && <p className="c-muted">Mutfağa gitmiş ürünün adedi değişmez; iptal edip yeniden ekleyin.</p>}
        </>
      )}
      {page === 'note' && (
        <form
          onSubmit={(event) => {
            event.preventDefault();
            void act('session.updateLine', { note: note.trim() }, 'Not kaydedildi');
          }}
        >
          <NoteChips groups={noteGroups} note={note} max={NOTE_MAX} onChange={setNote} />
          <label className="c-field">
            Not
            <input autoFocus maxLength={NOTE_MAX} value={note} onChange={(event) => setNote(event.target.value)} />
          </label>
          <button type="submit" className="c-primary" disabled={busy}>
            Kaydet
          </button>
        </form>
      )}
      {page === 'discount' && <DiscountPicker percents={LINE_DISCOUNT_PERCENTS} withAmount busy={busy} onApply={(choice) => void discount(choice)} />}
      {page === 'void' && (
        <>
          <p className="c-muted">{line.sent ? 'Mutfağa gitmiş ürün: iptal raporda "mutfaktan sonra" görünür.' : 'Ürün adisyondan çıkar.'}</p>
          <div className="c-row">
            {VOID_REASONS.map((reason) => (
              <button key={reason} type="button" disabled={busy} onClick={() => void act('session.voidLine', { reasonCode: reason }, `${line.name} iptal edildi`)}>
                {reason}
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
