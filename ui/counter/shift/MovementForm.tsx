import { useState } from 'react';

type Kind = 'PAY_IN' | 'PAY_OUT';

/** A pay-in or pay-out of the open shift: amount in lira as typed ("12,5"), and a reason. */
export function MovementForm({ busy, onSave }: { busy: boolean; onSave: (kind: Kind, amount: string, reason: string) => Promise<boolean> }) {
  const [kind, setKind] = useState<Kind>('PAY_OUT');
  const [amount, setAmount] = useState('');
  const [reason, setReason] = useState('');
  const ready = reason.trim() !== '' && /[1-9]/.test(amount) && !busy;
  return (
    <form
      className="c-shift-move"
      aria-label="Kasa hareketi"
      onSubmit={async (event) => {
        event.preventDefault();
        if (!ready) return;
        if (await onSave(kind, amount, reason.trim())) {
          setAmount('');
          setReason('');
        }
      }}
    >
      <div className="c-row" role="radiogroup" aria-label="Hareket türü">
        {(
          [
            ['PAY_OUT', 'Kasa çıkışı (gider, bankaya yatırma)'],
            ['PAY_IN', 'Kasa girişi (bozuk para ekleme)'],
          ] as const
        ).map(([value, label]) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={kind === value}
            className={kind === value ? 'c-chip c-chip-on' : 'c-chip'}
            onClick={() => setKind(value)}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="c-row">
        <label className="c-field">
          Tutar (₺)
          <input inputMode="decimal" value={amount} onChange={(event) => setAmount(event.target.value.replace(/[^\d.,]/g, ''))} />
        </label>
        <label className="c-field c-grow">
          Neden (zorunlu)
          <input value={reason} maxLength={120} onChange={(event) => setReason(event.target.value)} />
        </label>
        <button type="submit" className="c-primary" disabled={!ready}>
          Kaydet
        </button>
      </div>
    </form>
  );
}
