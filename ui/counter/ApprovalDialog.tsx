import { useState } from 'react';
import { isPinRefusal, NOT_APPROVED, type ApprovalRequest } from './counterApi';
import { PERMISSION_LABELS } from './permissions';
import { PinPad } from './PinPad';
import type { Result } from './types';

/**
 * "Müdür onayı": the request's message, the permission in bold and a PIN pad for the approving
 * person. The page never learns who approved; the core writes that into the event.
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
    <div className="c-backdrop">
      <div className="c-dialog" role="dialog" aria-modal="true" aria-label="Müdür onayı">
        <h2>Müdür onayı</h2>
        <p>
          {request.message} <b>{PERMISSION_LABELS[request.permission] ?? request.permission}</b> için yetkili PIN'i girin.
        </p>
        <PinPad onSubmit={submit} busy={busy} error={error} />
        <div className="c-dialog-actions">
          <button type="button" disabled={busy} onClick={() => onDone({ ok: false, message: NOT_APPROVED })}>
            Vazgeç
          </button>
        </div>
      </div>
    </div>
  );
}
