import { useState } from 'react';
import { DISCOUNT_REASONS } from './checkLabels';
import { parseMoneyText } from './format';

export interface DiscountChoice {
  percentBp?: number;
  amountMinor?: number;
  reasonCode: string;
}

/** Reason chips, percentage buttons and an amount with "Uygula"; each applies with the reason. */
export function DiscountPicker({
  percents,
  fixedReason,
  withAmount,
  busy,
  onApply,
}: {
  percents: number[];
  fixedReason?: string;
  withAmount: boolean;
  busy: boolean;
  onApply: (choice: DiscountChoice) => void;
}) {
  const [reason, setReason] = useState(DISCOUNT_REASONS[0]);
  const [amountText, setAmountText] = useState('');
  const amountMinor = parseMoneyText(amountText);
  const reasonCode = fixedReason ?? reason;
  return (
    <div className="c-discount">
      {!fixedReason && (
        <div className="c-row" role="radiogroup" aria-label="İndirim nedeni">
          {DISCOUNT_REASONS.map((r) => (
            <button key={r} type="button" role="radio" aria-checked={r === reason} className={r === reason ? 'c-chip c-chip-on' : 'c-chip'} onClick={() => setReason(r)}>
              {r}
            </button>
          ))}
        </div>
      )}
      <div className="c-row">
        {percents.map((percent) => (
          <button key={percent} type="button" disabled={busy} onClick={() => onApply({ percentBp: percent * 100, reasonCode })}>
            %{percent}
          </button>
        ))}
      </div>
      {withAmount && (
        <form
          className="c-row"
          onSubmit={(event) => {
            event.preventDefault();
            if (amountMinor !== null && amountMinor > 0) onApply({ amountMinor, reasonCode });
          }}
        >
          <label className="c-field">
            Tutar (₺)
            <input inputMode="decimal" value={amountText} onChange={(event) => setAmountText(event.target.value)} />
          </label>
          <button type="submit" disabled={busy || amountMinor === null || amountMinor <= 0}>
            Uygula
          </button>
        </form>
      )}
    </div>
  );
}
