import { newAddress, type AddressDraft, type CustomerDraft } from './customerDraft';

/** The customer's addresses, each with a label, and the one this order is delivered to. */
export function AddressFields({ draft, change }: { draft: CustomerDraft; change: (patch: Partial<CustomerDraft>) => void }) {
  const edit = (index: number, patch: Partial<AddressDraft>) =>
    change({ addresses: draft.addresses.map((address, at) => (at === index ? { ...address, ...patch } : address)) });
  return (
    <fieldset className="c-customer-addresses">
      <legend>Adresler</legend>
      {draft.addresses.map((address, index) => (
        <div key={address.id} className="c-customer-address" role="group" aria-label={`Adres ${index + 1}`}>
          <div className="c-row">
            <label className="c-field">
              Etiket
              <input value={address.label} maxLength={30} onChange={(event) => edit(index, { label: event.target.value })} />
            </label>
            <label className="c-field c-grow">
              Adres
              <input value={address.line} maxLength={300} onChange={(event) => edit(index, { line: event.target.value })} />
            </label>
            <label className="c-check">
              <input type="radio" name="delivery" checked={draft.delivery === index} onChange={() => change({ delivery: index })} />
              Teslimat adresi
            </label>
          </div>
          <div className="c-row">
            <label className="c-field">
              İlçe
              <input value={address.district} maxLength={80} onChange={(event) => edit(index, { district: event.target.value })} />
            </label>
            <label className="c-field">
              İl
              <input value={address.city} maxLength={80} onChange={(event) => edit(index, { city: event.target.value })} />
            </label>
            <label className="c-field c-grow">
              Tarif
              <input value={address.directions} maxLength={300} onChange={(event) => edit(index, { directions: event.target.value })} />
            </label>
          </div>
        </div>
      ))}
      {draft.addresses.length < 10 && (
        <button type="button" onClick={() => change({ addresses: [...draft.addresses, newAddress(false)] })}>
          Adres ekle
        </button>
      )}
    </fieldset>
  );
}
