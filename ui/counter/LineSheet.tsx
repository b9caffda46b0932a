import { useState } from 'react';
import type { MethodName, ParamsOf } from '../common/api.gen';
import type { Actions } from '../common/actions';
import { LINE_DISCOUNT_PERCENTS, VOID_REASONS } from './checkLabels';
import { DiscountPicker, type DiscountChoice } from './DiscountPicker';
import type { NoteGroupView } from '../common/catalogTypes';
import { paramsOf } from '../common/counterApi';
import { money } from '../common/format';
import { NoteChips } from '../common/NoteChips';
import type { TicketLine } from './ticketTypes';

const NOTE_MAX = 120;

type Page = 'main' | 'note' | 'discount' | 'void';

/**
 * What can be done to one line: quantity in place, note, discount, comp, void. It is drawn with the
 * line's id as its key, so nothing typed for one line carries over to another. An edit gives the
 * line a new id (`onLineId`), and "−" at one piece offers to void instead.
 */
export function LineSheet({
  actions,
  line,
  noteGroups,
  onLineId,
  onClose,
}: {
  actions: Actions;
  line: TicketLine;
  noteGroups: NoteGroupView[];
  onLineId: (lineId: string) => void;
  onClose: () => void;
}) {
  const [page, setPage] = useState<Page>('main');
  const [note, setNote] = useState(line.note ?? '');
  const [busy, setBusy] = useState(false);

  const act = async <M extends MethodName>(method: M, params: Omit<ParamsOf<M>, 'lineId'>, okText: string | null, subject?: string) => {
    setBusy(true);
    const result = await actions.about(subject).run(method, ...paramsOf<M>({ lineId: line.lineId, ...params } as ParamsOf<M>));
    setBusy(false);
    if (!result.ok) return;
    if (okText) actions.notify('ok', okText);
    onClose();
  };
  const changeQuantity = async (quantity: number) => {
    setBusy(true);
    const result = await actions.run('session.updateLine', { lineId: line.lineId, quantity });
    setBusy(false);
    if (result.ok && result.lineId) onLineId(result.lineId);
  };
  const amountOff = async (size: ParamsOf<'session.discountAmount'>) => {
    const answer = await actions.read('session.discountAmount', { lineId: line.lineId, ...size });
    return answer.ok ? answer.amountMinor : null;
  };
  const discount = (choice: DiscountChoice, amountMinor: number) =>
    act('session.discount', { ...choice }, `${line.name}: indirim uygulandı`, `${line.name} · İndirim −${money(amountMinor)} (${choice.reasonCode})`);
  const comp = async () => {
    const amount = await amountOff({ comp: true });
    await act('session.discount', { comp: true, reasonCode: 'IKRAM' }, `${line.name} ikram edildi`, `${line.name} · İkram${amount !== null ? ` −${money(amount)}` : ''}`);
  };
  const quantity = line.quantityMilli / 1000;
  const fixedQuantity = line.sent || line.weighed;

  return (
    <div className="c-sheet" role="region" aria-label={`Satır: ${line.name}`} data-keeps-focus>
      <div className="c-sheet-head">
        <b>{line.name}</b> <span className="c-money">{money(line.totalMinor)}</span>
        <button type="button" onClick={onClose} aria-label="Kapat">
          ✕
        </button>
      </div>
      {page === 'main' && (
        <>
          <div className="c-row">
            <button
              type="button"
              aria-label="Bir azalt"
              disabled={busy || fixedQuantity}
              onClick={() => (quantity <= 1 ? setPage('void') : void changeQuantity(quantity - 1))}
            >
              −
            </button>
            <output className="c-sheet-quantity" aria-label="Adet">
              {quantity}
            </output>
            <button type="button" aria-label="Bir arttır" disabled={busy || fixedQuantity} onClick={() => void changeQuantity(quantity + 1)}>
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
              <button type="button" disabled={busy} onClick={() => void comp()}>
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
      {page === 'discount' && <DiscountPicker percents={LINE_DISCOUNT_PERCENTS} withAmount busy={busy} preview={amountOff} onApply={(choice, amount) => void discount(choice, amount)} />}
      {page === 'void' && (
        <>
          <p className="c-muted">{line.sent ? 'Mutfağa gitmiş ürün: iptal raporda "mutfaktan sonra" görünür.' : 'Ürün adisyondan çıkar.'}</p>
          <div className="c-row">
            {VOID_REASONS.map((reason) => (
              <button
                key={reason}
                type="button"
                disabled={busy}
                onClick={() => void act('session.voidLine', { reasonCode: reason }, `${line.name} iptal edildi`, `${line.name} · İptal (${reason})`)}
              >
                {reason}
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
