import { useEffect, useRef, useState } from 'react';
import type { Actions } from '../common/actions';
import { accountBalance, addressButton, maskPhone, normalisePhone, type Account, type Customer } from './customers';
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
  const [editing, setEditing] = useState(false);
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
      <NewCustomer
        actions={actions}
        initialPhone={/\d{10}/.test(text.replace(/\D/g, '')) ? text : ''}
        onSaved={(customer) => onPick?.(customer, customer.addresses?.[0]?.id ?? null)}
        onCancel={() => setEditing(false)}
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
            <button type="button" onClick={() => setEditing(true)}>
              Yeni müşteri
            </button>
          )}
        </div>
    </Dialog>
  );
}

/** A new customer with a name, a phone and one address, saved on the hub. */
function NewCustomer({
  actions,
  initialPhone,
  onSaved,
  onCancel,
}: {
  actions: Actions;
  initialPhone: string;
  onSaved: (customer: Customer) => void;
  onCancel: () => void;
}) {
  const [fullName, setFullName] = useState('');
  const [phone, setPhone] = useState(initialPhone);
  const [line, setLine] = useState('');
  const [directions, setDirections] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const ready = fullName.trim().length >= 2 && phone.replace(/\D/g, '').length > 0;

  const save = async () => {
    setBusy(true);
    const addresses =
      line.trim().length >= 3
        ? [{ id: crypto.randomUUID(), label: 'Ev', line: line.trim(), district: null, city: null, directions: directions.trim() || null }]
        : [];
    const answer = await actions.read('counter.saveCustomer', {
      customer: {
        id: crypto.randomUUID(),
        fullName: fullName.trim(),
        phone: normalisePhone(phone),
        email: null,
        notes: null,
        addresses,
        billing: null,
        marketingConsent: false,
      },
    });
    setBusy(false);
    if (answer.ok) onSaved(answer.customer as unknown as Customer);
    else setError(answer.message);
  };

  return (
    <Dialog label="Yeni müşteri" title="Yeni müşteri" onDismiss={onCancel} onConfirm={() => ready && !busy && void save()}>
        <label className="c-field">
          Ad soyad
          <input autoFocus value={fullName} maxLength={120} onChange={(event) => setFullName(event.target.value)} />
        </label>
        <label className="c-field">
          Telefon
          <input inputMode="tel" value={phone} onChange={(event) => setPhone(event.target.value)} />
        </label>
        <label className="c-field">
          Adres
          <input value={line} maxLength={300} onChange={(event) => setLine(event.target.value)} />
        </label>
        <label className="c-field">
          Tarif
          <input value={directions} onChange={(event) => setDirections(event.target.value)} />
        </label>
        {error && (
          <p className="c-alert" role="alert">
            {error}
          </p>
        )}
        <div className="c-dialog-actions">
          <button type="button" onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className="c-primary" disabled={!ready || busy} onClick={() => void save()}>
            {busy ? 'Kaydediliyor…' : 'Kaydet'}
          </button>
        </div>
    </Dialog>
  );
}
