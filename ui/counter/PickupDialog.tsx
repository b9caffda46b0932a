import { useState } from 'react';
import { Dialog } from '../common/Dialog';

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
    <Dialog
      label={`Gel-al · ${name}`}
      title={`Gel-al · ${name}`}
      onDismiss={onCancel}
      actions={
        <button type="button" onClick={onCancel}>
          Vazgeç
        </button>
      }
    >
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
    </Dialog>
  );
}
