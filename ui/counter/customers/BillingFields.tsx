import type { BillingDraft, CustomerDraft } from './customerDraft';

/** "Fatura istiyor": the invoice's kind, number, tax office, title and address. */
export function BillingFields({ draft, change }: { draft: CustomerDraft; change: (patch: Partial<CustomerDraft>) => void }) {
  const b = draft.billing;
  const edit = (patch: Partial<BillingDraft>) => change({ billing: { ...b, ...patch } });
  const field = (label: string, key: 'taxOffice' | 'title' | 'city' | 'district' | 'address' | 'email', max: number) => (
    <label className="c-field">
      {label}
      <input value={b[key]} maxLength={max} onChange={(event) => edit({ [key]: event.target.value })} />
    </label>
  );
  return (
    <fieldset className="c-customer-billing">
      <legend>
        <label className="c-check">
          <input type="checkbox" checked={draft.wantsInvoice} onChange={(event) => change({ wantsInvoice: event.target.checked })} />
          Fatura istiyor (e-Arşiv / e-Fatura)
        </label>
      </legend>
      {draft.wantsInvoice && (
        <>
          <div className="c-row" role="radiogroup" aria-label="Fatura türü">
            {(
              [
                ['INDIVIDUAL', 'Şahıs (TCKN)'],
                ['COMPANY', 'Şirket (VKN)'],
              ] as const
            ).map(([kind, label]) => (
              <button
                key={kind}
                type="button"
                role="radio"
                aria-checked={b.kind === kind}
                className={b.kind === kind ? 'c-chip c-chip-on' : 'c-chip'}
                onClick={() => edit({ kind })}
              >
                {label}
              </button>
            ))}
          </div>
          <div className="c-customer-grid">
            <label className="c-field">
              {b.kind === 'COMPANY' ? 'Vergi numarası' : 'T.C. kimlik numarası'}
              <input
                inputMode="numeric"
                value={b.taxNumber}
                maxLength={b.kind === 'COMPANY' ? 10 : 11}
                onChange={(event) => edit({ taxNumber: event.target.value.replace(/\D/g, '') })}
              />
            </label>
            {field('Vergi dairesi', 'taxOffice', 80)}
            {field('Unvan', 'title', 200)}
            {field('İl', 'city', 80)}
            {field('İlçe', 'district', 80)}
            {field('Fatura adresi', 'address', 400)}
            {field('Fatura e-postası', 'email', 200)}
          </div>
        </>
      )}
    </fieldset>
  );
}
