import { useState } from 'react';
import { isPinRefusal, NOT_APPROVED, type ApprovalRequest } from './counterApi';
import { Dialog } from './Dialog';
import { PERMISSION_LABELS } from './permissions';
import { PinPad } from './PinPad';
import type { Result } from './types';

/**
 * "Müdür onayı": what is approved (the line, the amount, comp or discount), the request's message,
 * the permission in bold and a PIN pad for the approving person. It is left only by "Vazgeç" or an
 * answer. The page never learns who approved; the core writes that into the event.
 */
export function ApprovalDialog({
  request,
  onDone,
}: {
  request: ApprovalRequest;
  onDone: (result: Result<Record<string, unknown>>) => void;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const submit = async (pin: string) => {
    setBusy(true);
    setError('');
    const result = await request.submit(pin);
    setBusy(false);
    if (isPinRefusal(result)) setError(result.message);
    else onDone(result);
  };

  return (
    <Dialog
      label="Müdür onayı"
      title="Müdür onayı"
      actions={
        <button type="button" disabled={busy} onClick={() => onDone({ ok: false, message: NOT_APPROVED })}>
          Vazgeç
        </button>
      }
    >
      {request.subject && (
        <p className="c-approval-subject" data-testid="approval-subject">
          {request.subject}
        </p>
      )}
      <p>
        {request.message} <b>{PERMISSION_LABELS[request.permission] ?? request.permission}</b> için yetkili PIN'i girin.
      </p>
      <PinPad onSubmit={submit} busy={busy} error={error} />
    </Dialog>
  );
}
