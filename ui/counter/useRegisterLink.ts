import { useState } from 'react';
import type { Actions } from '../common/actions';
import { money } from '../common/format';

/** The payment view's wireless-terminal link: send the check to the registers, or take what one paid. */
export function useRegisterLink(actions: Actions, { fail, onChanged, onClose }: { fail: (message: string) => void; onChanged: () => Promise<void>; onClose: () => void }) {
  const [busy, setBusy] = useState<'send' | 'collect' | null>(null);

  const send = async () => {
    setBusy('send');
    fail('');
    const answer = await actions.quiet('counter.tsmSend');
    setBusy(null);
    if (!answer.ok) return fail(answer.message);
    const warnings = Array.isArray(answer.data) ? answer.data.map((w) => (typeof w === 'string' ? w : String((w as { message?: string }).message ?? ''))) : [];
    actions.notify(
      'ok',
      `${answer.name ?? ''} yazarkasaya gönderildi; ödeme yazarkasada alınacak.${warnings.length > 0 ? ` Bazı cihazlara gitmedi: ${warnings.join(' · ')}` : ''}`,
    );
    onClose();
  };

  const collect = async () => {
    setBusy('collect');
    fail('');
    const answer = await actions.quiet('counter.tsmCollect');
    setBusy(null);
    await onChanged();
    if (!answer.ok) return fail(answer.message);
    if (answer.closed) {
      actions.notify('ok', answer.message);
      onClose();
      return;
    }
    actions.notify('ok', `${answer.message}. Kalan ${money(answer.check?.totals.dueMinor ?? 0)}`);
  };

  return { busy, send, collect };
}
