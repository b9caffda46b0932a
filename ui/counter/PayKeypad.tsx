import { useEffect, useRef } from 'react';
import { dialogOpen } from '../common/dialogKeys';
import { isTypingField } from '../common/scanFocus';
import { money, moneyShort } from '../common/format';
import { pressKey, typedMinor } from './tenders';

const QUICK = [20000, 50000, 100000, 200000];
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '00', '0', 'Sil'];

/**
 * The typed amount with its keypad (the keyboard's digits and Backspace work too, unless a field
 * or a dialog has them) and the quick amounts: what remains ("Tam tutar") and round notes.
 */
export function PayKeypad({ typed, remaining, onTyped }: { typed: string; remaining: number; onTyped: (typed: string) => void }) {
  const current = useRef(typed);
  current.current = typed;
  const change = useRef(onTyped);
  change.current = onTyped;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (dialogOpen() || isTypingField(document.activeElement) || event.ctrlKey || event.altKey || event.metaKey) return;
      if (/^[0-9]$/.test(event.key)) change.current(pressKey(current.current, event.key));
      else if (event.key === 'Backspace') change.current(pressKey(current.current, 'Sil'));
      else return;
      event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return (
    <>
      <output className="c-typed c-money" aria-label="Girilen tutar">
        {typed === '' ? '—' : money(typedMinor(typed))}
      </output>
      <div className="c-keypad">
        {KEYS.map((key) => (
          <button key={key} type="button" onClick={() => onTyped(pressKey(typed, key))}>
            {key}
          </button>
        ))}
      </div>
      <div className="c-row c-quick">
        <button type="button" onClick={() => onTyped(String(Math.max(0, remaining)))} disabled={remaining <= 0}>
          Tam tutar
        </button>
        {QUICK.map((amount) => (
          <button key={amount} type="button" onClick={() => onTyped(String(amount))}>
            {moneyShort(amount)}
          </button>
        ))}
      </div>
    </>
  );
}
