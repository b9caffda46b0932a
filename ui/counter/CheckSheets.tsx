import { useState } from 'react';
import type { MethodName, ParamsOf } from '../common/api.gen';
import type { Actions } from '../common/actions';
import { CHECK_DISCOUNT_PERCENTS, CHECK_DISCOUNT_REASON, NOTE_PHRASES } from './checkLabels';
import { paramsOf, type Answer } from '../common/counterApi';
import { Dialog } from '../common/Dialog';
import { DiscountPicker, type DiscountChoice } from './DiscountPicker';
import { money } from '../common/format';
import { appendPhrase } from '../common/notes';
import type { Ticket } from './ticketTypes';

export type CheckSheetKind = 'discount' | 'note' | 'park';

const NOTE_MAX = 200;
const PARK_LABEL_MAX = 60;

/** The check's own sheets, as dialogs: a discount on the whole check, its note, and parking it. */
export function CheckSheet({
  kind,
  actions,
  ticket,
  onClose,
}: {
  kind: CheckSheetKind;
  actions: Actions;
  ticket: Ticket;
  onClose: () => void;
}) {
  const { check } = ticket;
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState(check.tableNote ?? '');
  const customerName = typeof check.customer?.fullName === 'string' ? check.customer.fullName : '';
  const [label, setLabel] = useState((check.pickupName ?? customerName).slice(0, PARK_LABEL_MAX));

  const act = async <M extends MethodName>(method: M, params: ParamsOf<M>, okText: (result: Answer<M>) => string, subject?: string) => {
    setBusy(true);
    const result = await actions.about(subject).run(method, ...paramsOf<M>(params));
    setBusy(false);
    if (result.ok) {
      actions.notify('ok', okText(result));
      onClose();
    }
  };

  const discount = (choice: DiscountChoice, amountMinor: number) =>
    act('session.discount', { ...choice }, () => 'Adisyona indirim uygulandı', `Adisyon #${check.displayNumber} · İndirim −${money(amountMinor)}`);
  const amountOff = async (size: ParamsOf<'session.discountAmount'>) => {
    const answer = await actions.read('session.discountAmount', size);
    return answer.ok ? answer.amountMinor : null;
  };
  const title = kind === 'discount' ? 'Adisyona indirim' : kind === 'park' ? 'Müşteriyi beklet' : check.tableId ? 'Masa notu' : 'Adisyon notu';

  return (
    <Dialog
      label={kind === 'note' ? 'Adisyon notu' : title}
      title={title}
      onDismiss={onClose}
      actions={
        <button type="button" onClick={onClose}>
          Vazgeç
        </button>
      }
    >
      {kind === 'discount' && (
        <DiscountPicker
          percents={CHECK_DISCOUNT_PERCENTS}
          fixedReason={CHECK_DISCOUNT_REASON}
          withAmount={false}
          busy={busy}
          preview={amountOff}
          onApply={(choice, amount) => void discount(choice, amount)}
        />
      )}
      {kind === 'note' && (
        <>
          <div className="c-row">
            {NOTE_PHRASES.map((phrase) => (
              <button key={phrase} type="button" className="c-chip" onClick={() => setNote((held) => appendPhrase(held, phrase, NOTE_MAX))}>
                {phrase}
              </button>
            ))}
          </div>
          <label className="c-field">
            Not
            <textarea
              maxLength={NOTE_MAX}
              placeholder="Personel için not; adisyon fişinde de yazar"
              value={note}
              onChange={(event) => setNote(event.target.value)}
            />
          </label>
          <div className="c-row">
            <button type="button" className="c-primary" disabled={busy} onClick={() => void act('session.tableNote', { text: note.trim() }, () => 'Not kaydedildi')}>
              Kaydet
            </button>
            {check.tableNote && (
              <button type="button" disabled={busy} onClick={() => void act('session.tableNote', { text: '' }, () => 'Not silindi')}>
                Notu sil
              </button>
            )}
            {check.rounds.length > 0 && (
              <button type="button" disabled={busy || note.trim() === ''} onClick={() => void act('session.kitchenNote', { text: note.trim() }, () => 'Not mutfağa gönderildi')}>
                Mutfağa gönder
              </button>
            )}
          </div>
        </>
      )}
      {kind === 'park' && (
        <form
          onSubmit={(event) => {
            event.preventDefault();
            void act('session.park', label.trim() !== '' ? { label: label.trim() } : {}, () => `${label.trim() || `#${check.displayNumber}`} bekletmeye alındı`);
          }}
        >
          <p className="c-muted">Satış kenara alınır, sıradaki müşteriye geçersiniz. "Bekleyen satışlar"dan geri çağrılır.</p>
          <label className="c-field">
            İsim
            <input maxLength={PARK_LABEL_MAX} value={label} onChange={(event) => setLabel(event.target.value)} />
          </label>
          <button type="submit" className="c-primary" disabled={busy}>
            Beklet
          </button>
        </form>
      )}
    </Dialog>
  );
}
