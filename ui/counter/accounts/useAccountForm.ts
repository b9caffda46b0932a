import { useCallback, useEffect, useState } from 'react';
import type { AccountRead } from '../../common/api.gen';
import type { Actions } from '../../common/actions';
import type { Account } from '../customers';

export type FormKind = 'collect' | 'pay';
export type Method = 'CASH' | 'CARD';

/**
 * One collection or payment form: the chosen account as the hub reads it, the amount typed as
 * kuruş digits, and the identifier every try of this form sends, so the hub books it once.
 */
export function useAccountForm(actions: Actions, kind: FormKind) {
  const [formId, setFormId] = useState<string | null>(null);
  const [read, setRead] = useState<AccountRead | null>(null);
  const [digits, setDigits] = useState('');
  const [method, setMethod] = useState<Method>('CASH');
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const newForm = useCallback(async () => {
    const made = await actions.read('accounts.form');
    const id = made.ok ? made.id : null;
    setFormId(id);
    return id;
  }, [actions]);
  useEffect(() => void newForm(), [newForm]);

  /** Reads the account for the form `id`: the core books the form against this read. */
  const load = async (accountId: string, id: string | null) => {
    if (!id) return;
    const answer = await actions.read('accounts.read', { accountId, formId: id });
    if (answer.ok) setRead(answer);
    else setError(answer.message);
  };

  return {
    formId,
    read,
    digits,
    method,
    note,
    busy,
    error,
    setMethod,
    setNote: (text: string) => setNote(text.slice(0, 200)),
    setDigits: (text: string) => setDigits(text.replace(/\D/g, '').replace(/^0+/, '').slice(0, 10)),
    async choose(account: Account) {
      setError(null);
      setDigits('');
      await load(account.id, await newForm());
    },
    async submit() {
      if (!read || !formId) return;
      const accountId = read.account.id as string;
      const amountMinor = digits === '' ? undefined : Number(digits);
      setBusy(true);
      setError(null);
      const done =
        kind === 'collect'
          ? await actions.quiet('accounts.collect', { id: formId, accountId, amountMinor, method, note: note || undefined })
          : await actions.quiet('accounts.pay', { id: formId, accountId, amountMinor, note: note || undefined });
      setBusy(false);
      if (!done.ok) {
        // The same form keeps its identifier: trying again books the document once.
        setError(done.message);
        return;
      }
      actions.notify('ok', done.message);
      if (done.slipMessage) setError(done.slipMessage);
      setDigits('');
      setNote('');
      await load(accountId, await newForm());
    },
  };
}
