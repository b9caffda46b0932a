import { useEffect, useRef, useState } from 'react';
import type { Actions } from '../common/actions';
import { CustomerForm } from './customers/CustomerForm';
import { accountBalance, addressButton, maskPhone, type Account, type Customer } from './customers';
import { Dialog } from '../common/Dialog';
import { money } from '../common/format';

interface Found {
  customers: Customer[];
  accounts: Account[];
  accountsMessage?: string;
}

const SEARCH_DELAY_MS = 250;

/**
 * Finds a customer (and, with `onPickAccount`, an account) on the hub by phone or name, or saves a
 * new one. Picking a customer gives the address chosen (none when it has none).
 */
export function CustomerDialog({
  actions,
  title,
  initialText = '',
  accountsOnly = false,
  onPick,
  onPickAccount,
  onCancel,
}: {
  actions: Actions;
  title: string;
  initialText?: string;
  accountsOnly?: boolean;
  onPick?: (customer: Customer, addressId: string | null) => void;
  onPickAccount?: (account: Account) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState(initialText);
  const [found, setFound] = useState<Found | null>(null);
  const [failure, setFailure] = useState('');
  const [editing, setEditing] = useState<Customer | 'new' | null>(null);
  const generation = useRef(0);

  useEffect(() => {
    const asked = text.trim();
    const serial = ++generation.current;
    if (asked === '') {
      setFound(null);
      setFailure('');
      return;
    }
    const timer = setTimeout(async () => {
      const answer = await actions.read('counter.customers', { text: asked, accounts: onPickAccount !== undefined });
      if (serial !== generation.current) return;
      if (answer.ok) {
        setFound(answer as unknown as Found); // the hub's records, passed on as they are
        setFailure('');
      } else {
        setFound(null);
        setFailure(answer.message);
      }
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [actions, text, onPickAccount]);

  if (editing)
    return (
      <CustomerForm
        actions={actions}
        customer={editing === 'new' ? null : editing}
        initialPhone={/\d{10}/.test(text.replace(/\D/g, '')) ? text : ''}
        onSaved={(customer, addressId) => onPick?.(customer, addressId)}
        onCancel={() => setEditing(null)}
      />
    );

  const accounts = found?.accounts ?? [];
  const customers = accountsOnly ? [] : (found?.customers ?? []);
  return (
    <Dialog label={title} title={title} wide onDismiss={onCancel}>
        <label className="c-field">
          Telefon ya da ad
          <input autoFocus value={text} onChange={(event) => setText(event.target.value)} />
        </label>
        <ul className="c-found" aria-label="Bulunanlar">
          {accounts.map((account) => (
            <li key={`a-${account.id}`}>
              <span>
                <span className="c-tag">Cari</span> <b>{account.title}</b>
                <small>
                  {[account.code, account.taxNumber, account.phone].filter(Boolean).join(' · ')} · {accountBalance(account, money)}
                </small>
              </span>
              <button type="button" onClick={() => onPickAccount?.(account)}>
                Seç
              </button>
            </li>
          ))}
          {customers.map((customer) => (
            <li key={customer.id}>
              <span>
                <b>{customer.fullName}</b>
                {customer.phone && <small>{maskPhone(customer.phone)}</small>}
              </span>
              <span className="c-row">
                {onPick && (
                  <button type="button" aria-label={`Müşteriyi düzenle: ${customer.fullName}`} onClick={() => setEditing(customer)}>
                    Düzenle
                  </button>
                )}
                {(customer.addresses ?? []).length === 0 ? (
                  <button type="button" onClick={() => onPick?.(customer, null)}>
                    Seç
                  </button>
                ) : (
                  (customer.addresses ?? []).map((address) => (
                    <button key={address.id} type="button" onClick={() => onPick?.(customer, address.id)}>
                      {addressButton(address)}
                    </button>
                  ))
                )}
              </span>
            </li>
          ))}
        </ul>
        {text.trim() === '' && <p className="c-muted">Aramak için yazın.</p>}
        {failure && (
          <p className="c-alert" role="alert">
            {failure}
          </p>
        )}
        {found && found.accountsMessage && <p className="c-alert">{found.accountsMessage}</p>}
        {found && !found.accountsMessage && accountsOnly && accounts.length === 0 && (
          <p className="c-muted">Cari bulunamadı (panel: Cari kartlar; alıcı olmalı, grubu kasada görünür olmalı).</p>
        )}
        {found && !accountsOnly && accounts.length === 0 && customers.length === 0 && (
          <p className="c-muted">Bulunamadı. "Yeni müşteri" ile ekleyin.</p>
        )}
        <div className="c-dialog-actions">
          <button type="button" onClick={onCancel}>
            Vazgeç
          </button>
          {!accountsOnly && onPick && (
            <button type="button" onClick={() => setEditing('new')}>
              Yeni müşteri
            </button>
          )}
        </div>
    </Dialog>
  );
}
