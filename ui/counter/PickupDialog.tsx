import { useState } from 'react';

const CHOICES: { label: string; minutes: number }[] = [
  { label: 'Şimdi', minutes: 0 },
  { label: '15 dk', minutes: 15 },
  { label: '30 dk', minutes: 30 },
  { label: '45 dk', minutes: 45 },
  { label: '1 saat', minutes: 60 },
];

/** When the customer collects the order: minutes from now, or a clock time (the core reads it). */
export function PickupDialog({
  name,
  onChoose,
  onCancel,
}: {
  name: string;
  onChoose: (when: { minutes: number } | { at: string }) => void;
  onCancel: () => void;
}) {
  const [at, setAt] = useState('');
  return (
    <div className="c-backdrop">
      <div className="c-dialog" role="dialog" aria-modal="true" aria-label={`Gel-al · ${name}`}>
        <h2>Gel-al · {name}</h2>
        <p>Müşteri siparişi ne zaman alacak?</p>
        <div className="c-row">
          {CHOICES.map((choice) => (
            <button key={choice.minutes} type="button" className="c-chip" onClick={() => onChoose({ minutes: choice.minutes })}>
              {choice.label}
            </button>
          ))}
        </div>
        <form
          className="c-row"
          onSubmit={(event) => {
            event.preventDefault();
            if (at) onChoose({ at });
          }}
        >
          <label className="c-field">
            Bu saatte
            <input type="time" value={at} onChange={(event) => setAt(event.target.value)} />
          </label>
          <button type="submit" disabled={!at}>
            Tamam
          </button>
        </form>
        <div className="c-dialog-actions">
          <button type="button" onClick={onCancel}>
            Vazgeç
          </button>
        </div>
      </div>
    </div>
  );
}
