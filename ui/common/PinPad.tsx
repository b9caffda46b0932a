import { useCallback, useEffect, useRef, useState } from 'react';
import './shared.css';

const MAX_DIGITS = 6;
const MIN_DIGITS = 4;
const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

/**
 * Six dots, digits 1–9, "⌫", 0 and "Giriş" (from 4 digits). The keyboard's digits, Backspace and
 * Enter work too while `keyboard` is on. Submitting clears the entry; the keys rest while `busy`.
 */
export function PinPad({
  onSubmit,
  busy = false,
  error = '',
  keyboard = true,
}: {
  onSubmit: (pin: string) => void;
  busy?: boolean;
  error?: string;
  keyboard?: boolean;
}) {
  const [pin, setPinState] = useState('');
  // The entry as typed so far, read by key handlers between renders.
  const entry = useRef('');
  const setPin = useCallback((next: string) => {
    entry.current = next;
    setPinState(next);
  }, []);

  const add = useCallback((digit: string) => {
    if (entry.current.length < MAX_DIGITS) setPin(entry.current + digit);
  }, [setPin]);
  const remove = useCallback(() => setPin(entry.current.slice(0, -1)), [setPin]);
  const submit = useCallback(() => {
    const typed = entry.current;
    if (typed.length < MIN_DIGITS) return;
    setPin('');
    onSubmit(typed);
  }, [onSubmit, setPin]);

  useEffect(() => {
    if (!keyboard || busy) return;
    const onKey = (event: KeyboardEvent) => {
      if (/^[0-9]$/.test(event.key)) add(event.key);
      else if (event.key === 'Backspace') remove();
      else if (event.key === 'Enter') submit();
      else return;
      event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [keyboard, busy, add, remove, submit]);

  return (
    <div className="c-pinpad">
      <div className="c-pin-dots" role="status" aria-label={`${pin.length} rakam girildi`}>
        {Array.from({ length: MAX_DIGITS }, (_, i) => (
          <span key={i} className={i < pin.length ? 'c-dot c-dot-on' : 'c-dot'} />
        ))}
      </div>
      {error && (
        <div className="c-alert" role="alert">
          {error}
        </div>
      )}
      <div className="c-pin-keys">
        {DIGITS.map((digit) => (
          <button key={digit} type="button" disabled={busy} onClick={() => add(digit)}>
            {digit}
          </button>
        ))}
        <button type="button" aria-label="Sil" disabled={busy} onClick={remove}>
          ⌫
        </button>
        <button type="button" disabled={busy} onClick={() => add('0')}>
          0
        </button>
        <button type="button" className="c-primary" disabled={busy || pin.length < MIN_DIGITS} onClick={submit}>
          Giriş
        </button>
      </div>
    </div>
  );
}
