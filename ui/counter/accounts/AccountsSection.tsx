import { useState } from 'react';
import type { Actions } from '../../common/actions';
import { AccountForm } from './AccountForm';
import { AccountMoves } from './AccountMoves';
import './accounts.css';

type Tab = 'collect' | 'pay' | 'moves';

/** "Cari": collections from accounts, payments to them from the drawer, and the latest of both. */
export function AccountsSection({ actions }: { actions: Actions }) {
  const [tab, setTab] = useState<Tab>('collect');
  const open = async (next: Tab) => {
    if (next === 'pay' && tab !== 'pay') {
      const allowed = await actions.quiet('staff.guard', { permission: 'account.pay' });
      if (!allowed.ok) {
        actions.notify('bad', allowed.message);
        return;
      }
    }
    setTab(next);
  };
  return (
    <section className="c-accounts" aria-label="Cari">
      <div className="c-row" role="tablist" aria-label="Cari işlemleri">
        {(
          [
            ['collect', 'Tahsilat'],
            ['pay', 'Ödeme'],
            ['moves', 'Son işlemler'],
          ] as const
        ).map(([id, label]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? 'c-chip c-chip-on' : 'c-chip'} onClick={() => void open(id)}>
            {label}
          </button>
        ))}
      </div>
      {tab === 'moves' ? <AccountMoves actions={actions} /> : <AccountForm key={tab} actions={actions} kind={tab} />}
    </section>
  );
}
