import { useState } from 'react';
import type { MethodName, ParamsOf } from '../common/api.gen';
import type { Actions } from '../common/actions';
import type { CheckSheetKind } from './CheckSheets';
import { paramsOf } from '../common/counterApi';
import { Dialog } from '../common/Dialog';
import { money } from '../common/format';
import type { Ticket } from './ticketTypes';

/**
 * The check's actions under its totals: discount, print, park, cancel, kitchen, and "Öde" with the
 * amount due on a row of its own. Cancelling a check with nothing sent asks once; one with a sent
 * line goes through the core's approval instead.
 */
export function CheckActions({ actions, ticket, onSheet, onPay }: { actions: Actions; ticket: Ticket; onSheet: (kind: CheckSheetKind) => void; onPay: () => void }) {
  const { check } = ticket;
  const [busy, setBusy] = useState(false);
  const [printing, setPrinting] = useState(false);
  const [askCancel, setAskCancel] = useState(false);
  const hasLines = ticket.lines.length > 0;
  const anySent = ticket.lines.some((line) => line.sent);

  const busyRun = async <M extends MethodName>(method: M, params: ParamsOf<M>, okText: string, subject?: string) => {
    setBusy(true);
    const result = await actions.about(subject).run(method, ...paramsOf<M>(params));
    setBusy(false);
    if (result.ok) actions.notify('ok', okText);
  };
  const cancelCheck = () =>
    busyRun('session.voidCheck', { reasonCode: 'CANCELLED_BY_STAFF' }, 'Hesap iptal edildi', `Adisyon #${check.displayNumber} · İptal · ${money(check.totals.totalMinor)}`);
  const print = async () => {
    setPrinting(true);
    const printed = await actions.run('counter.printCheck');
    setPrinting(false);
    if (printed.ok) actions.notify('ok', printed.message);
  };

  return (
    <div className="c-check-actions">
      <div className="c-row c-check-buttons">
        <button type="button" disabled={!hasLines} onClick={() => onSheet('discount')}>
          İndirim
        </button>
        <button type="button" disabled={!hasLines || printing} onClick={() => void print()}>
          {printing ? 'Yazdırılıyor…' : 'Yazdır'}
        </button>
        {check.channel === 'POS' && (
          <button type="button" disabled={!hasLines} onClick={() => onSheet('park')}>
            Beklet
          </button>
        )}
        <button type="button" disabled={check.totals.paidMinor > 0 || busy} onClick={() => (anySent ? void cancelCheck() : setAskCancel(true))}>
          İptal
        </button>
        {ticket.newLineCount > 0 && (
          <button type="button" disabled={busy} onClick={() => void busyRun('session.sendToKitchen', {}, `${ticket.newLineCount} ürün mutfağa gönderildi`)}>
            Mutfağa gönder ({ticket.newLineCount})
          </button>
        )}
      </div>
      <button type="button" className="c-primary c-pay" disabled={check.totals.dueMinor <= 0 || busy} onClick={onPay}>
        Öde {money(check.totals.dueMinor)}
      </button>
      {askCancel && (
        <Dialog
          label="Adisyon iptali"
          onDismiss={() => setAskCancel(false)}
          onConfirm={() => {
            setAskCancel(false);
            void cancelCheck();
          }}
          actions={
            <>
              <button type="button" onClick={() => setAskCancel(false)}>
                Vazgeç
              </button>
              <button
                type="button"
                className="c-primary"
                onClick={() => {
                  setAskCancel(false);
                  void cancelCheck();
                }}
              >
                İptal et
              </button>
            </>
          }
        >
          <p>Adisyon iptal edilsin mi?</p>
        </Dialog>
      )}
    </div>
  );
}
