import { useState } from 'react';
import type { Actions } from '../../common/actions';
import type { Customer } from '../customers';
import { Dialog } from '../../common/Dialog';
import { AddressFields } from './AddressFields';
import { BillingFields } from './BillingFields';
import { draftOf, recordOf, type CustomerDraft } from './customerDraft';
import './customers.css';

/**
 * "Yeni müşteri" or "Müşteriyi düzenle": name and phone, addresses with the one this order goes to,
 * invoice details, a note and marketing consent. An edit keeps the customer's id.
 */
export function CustomerForm({
  actions,
  customer,
  initialPhone = '',
  onSaved,
  onCancel,
}: {
  actions: Actions;
  customer: Customer | null;
  initialPhone?: string;
  onSaved: (customer: Customer, addressId: string | null) => void;
  onCancel: () => void;
}) {
  const [draft, setDraft] = useState<CustomerDraft>(() => draftOf(customer as (Customer & Record<string, unknown>) | null, initialPhone));
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const change = (patch: Partial<CustomerDraft>) => setDraft((held) => ({ ...held, ...patch }));
  const ready = draft.fullName.trim().length >= 2 && draft.phone.replace(/\D/g, '').length > 0 && (!draft.wantsInvoice || draft.billing.taxNumber !== '');
  const title = customer ? 'Müşteriyi düzenle' : 'Yeni müşteri';

  const save = async () => {
    setBusy(true);
    setError('');
    const { customer: record, addressId } = recordOf(draft);
    const answer = await actions.read('counter.saveCustomer', { customer: record });
    setBusy(false);
    if (answer.ok) onSaved(answer.customer as unknown as Customer, addressId);
    else setError(answer.message);
  };

  return (
    <Dialog
      label={title}
      title={title}
      wide
      onDismiss={busy ? undefined : onCancel}
      actions={
        <>
          <button type="button" onClick={onCancel} disabled={busy}>
            Vazgeç
          </button>
          <button type="button" className="c-primary" disabled={!ready || busy} onClick={() => void save()}>
            {busy ? 'Kaydediliyor…' : 'Kaydet'}
          </button>
        </>
      }
    >
      <div className="c-customer-form">
        <div className="c-row">
          <label className="c-field c-grow">
            Ad soyad
            <input autoFocus value={draft.fullName} maxLength={120} onChange={(event) => change({ fullName: event.target.value })} />
          </label>
          <label className="c-field">
            Telefon
            <input inputMode="tel" value={draft.phone} onChange={(event) => change({ phone: event.target.value })} />
          </label>
          <label className="c-field c-grow">
            E-posta
            <input type="email" value={draft.email} maxLength={200} onChange={(event) => change({ email: event.target.value })} />
          </label>
        </div>
        <AddressFields draft={draft} change={change} />
        <BillingFields draft={draft} change={change} />
        <label className="c-field">
          Not
          <textarea value={draft.notes} maxLength={500} rows={2} onChange={(event) => change({ notes: event.target.value })} />
        </label>
        <label className="c-check">
          <input type="checkbox" checked={draft.marketingConsent} onChange={(event) => change({ marketingConsent: event.target.checked })} />
          Kampanya mesajı almayı kabul ediyor (İYS)
        </label>
        {error && (
          <p className="c-alert" role="alert">
            {error}
          </p>
        )}
      </div>
    </Dialog>
  );
}
