import { useEffect, useRef, useState } from 'react';
import { DISCOUNT_REASONS } from './checkLabels';
import { money, parseMoneyText } from '../common/format';

export interface DiscountChoice {
  percentBp?: number;
  amountMinor?: number;
  reasonCode: string;
}

type Size = { percentBp: number } | { amountMinor: number };

/**
 * Reason chips (none chosen until the cashier chooses), percentage buttons or a typed amount; the
 * amount it takes off, as the core works it out, is shown before "Uygula" applies it.
 */
export function DiscountPicker({
  percents,
  fixedReason,
  withAmount,
  busy,
  preview,
  onApply,
}: {
  percents: number[];
  fixedReason?: string;
  withAmount: boolean;
  busy: boolean;
  /** What `size` takes off now; null when it cannot be worked out. */
  preview: (size: Size) => Promise<number | null>;
  onApply: (choice: DiscountChoice, amountMinor: number) => void;
}) {
  const [reason, setReason] = useState<string | null>(fixedReason ?? null);
  const [size, setSize] = useState<Size | null>(null);
  const [amountText, setAmountText] = useState('');
  const [off, setOff] = useState<number | null>(null);
  const ask = useRef(preview);
  ask.current = preview;

  useEffect(() => {
    let live = true;
    setOff(null);
    if (size) void ask.current(size).then((amount) => live && setOff(amount));
    return () => {
      live = false;
    };
  }, [size]);

  const chosenPercent = size && 'percentBp' in size ? size.percentBp : null;
  const ready = reason !== null && size !== null && off !== null && off > 0 && !busy;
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
          <button
            key={percent}
            type="button"
            aria-pressed={chosenPercent === percent * 100}
            className={chosenPercent === percent * 100 ? 'c-chip c-chip-on' : 'c-chip'}
            onClick={() => setSize({ percentBp: percent * 100 })}
          >
            %{percent}
          </button>
        ))}
      </div>
      {withAmount && (
        <label className="c-field">
          Tutar (₺)
          <input
            inputMode="decimal"
            value={amountText}
            onChange={(event) => {
              setAmountText(event.target.value);
              const minor = parseMoneyText(event.target.value);
              setSize(minor !== null && minor > 0 ? { amountMinor: minor } : null);
            }}
          />
        </label>
      )}
      <div className="c-row">
        <output className="c-discount-off" data-testid="discount-off">
          {size === null ? 'Oran ya da tutar seçin.' : off === null ? '…' : `İndirim: −${money(off)}`}
        </output>
        {reason === null && <span className="c-muted">Neden seçin.</span>}
        <button
          type="button"
          className="c-primary"
          disabled={!ready}
          onClick={() => size && reason && off !== null && onApply({ ...size, reasonCode: reason }, off)}
        >
          Uygula
        </button>
      </div>
    </div>
  );
}
