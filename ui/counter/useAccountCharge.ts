import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { Account } from './customers';
import { money } from '../common/format';
import type { Question } from './PayPrompts';
import type { Tender } from './tenders';

/** The account as the hub reads it, with its risk limit. */
type RiskAccount = Account & { riskLimitMinor?: number | null };

/**
 * A charge to the check's account, else to one the cashier chooses (made the check's customer
 * after a question when it had another); the core weighs it against the account's risk limit.
 */
export function useAccountCharge({
  actions,
  checkAccountId,
  checkCustomerName,
  fail,
  ask,
  take,
}: {
  actions: Actions;
  checkAccountId: string | null;
  checkCustomerName: string | null;
  fail: (message: string) => void;
  ask: (question: Question) => void;
  take: (tender: Tender) => void;
}) {
  const [choosing, setChoosing] = useState<number | null>(null); // the amount to charge

  const weigh = async (accountId: string, amount: number) => {
    const answer = await actions.read('counter.accountCharge', { accountId, amountMinor: amount });
    if (!answer.ok) return fail(answer.message);
    const { risk, overMinor } = answer;
    const account = answer.account as unknown as RiskAccount;
    const tender: Tender = { paymentType: 'ON_ACCOUNT', amountMinor: amount, accountId: account.id, accountTitle: account.title };
    const limit = money(account.riskLimitMinor ?? 0);
    if (risk === 'BLOCK') fail(`${account.title}: risk limiti (${limit}) ${money(overMinor)} aşılıyor; veresiye yazılamaz.`);
    else if (risk === 'WARN')
      ask({ label: 'Onay', text: `${account.title}: risk limiti (${limit}) ${money(overMinor)} aşılıyor. Yine de cariye yazılsın mı?`, yes: 'Evet', onYes: () => take(tender) });
    else take(tender);
  };

  const charge = async (amount: number) => {
    if (checkAccountId) await weigh(checkAccountId, amount);
    else setChoosing(amount);
  };

  const chosen = (account: Account) => {
    const amount = choosing ?? 0;
    setChoosing(null);
    const attachAndCharge = async () => {
      if (account.id !== checkAccountId) {
        const attached = await actions.quiet('session.account', { account });
        if (!attached.ok) return fail(attached.message);
      }
      await weigh(account.id, amount);
    };
    if (checkCustomerName && account.id !== checkAccountId)
      ask({
        label: 'Onay',
        text: `Adisyonun müşterisi ${checkCustomerName}. Müşteri ${account.title} (cari) olarak değiştirilsin mi? Fatura bu cari adına kesilir.`,
        yes: 'Evet',
        onYes: () => void attachAndCharge(),
      });
    else void attachAndCharge();
  };

  return { choosing, charge, chosen, cancel: () => setChoosing(null) };
}
