import { useState } from 'react';
import { phrasesIn, togglePhrase } from './phrases';
import { Sheet } from './Sheet';

const TEXT_MAX = 200;

/** A note written from ready phrases and free text: the kitchen's note or the table's own. */
export function PhraseSheet({
  title,
  hint,
  phrases,
  initial,
  submitLabel,
  onSubmit,
  onDelete,
  onClose,
}: {
  title: string;
  hint: string;
  phrases: readonly string[];
  initial: string;
  submitLabel: string;
  onSubmit: (text: string) => void;
  onDelete?: () => void;
  onClose: () => void;
}) {
  const [text, setText] = useState(initial);
  const held = phrasesIn(text);
  return (
    <Sheet title={title} onClose={onClose}>
      <p className="w-muted">{hint}</p>
      <div className="w-chips" role="group" aria-label="Hazır notlar">
        {phrases.map((phrase) => (
          <button
            key={phrase}
            type="button"
            className={held.includes(phrase) ? 'c-chip c-chip-on' : 'c-chip'}
            aria-pressed={held.includes(phrase)}
            onClick={() => setText((t) => togglePhrase(t, phrase))}
          >
            {phrase}
          </button>
        ))}
      </div>
      <textarea
        className="w-textarea"
        rows={3}
        maxLength={TEXT_MAX}
        placeholder="Notunuzu yazın…"
        aria-label={title}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className="w-row">
        {onDelete && (
          <button type="button" onClick={onDelete}>
            Notu sil
          </button>
        )}
        <button type="button" className="c-primary w-grow" disabled={text.trim() === ''} onClick={() => onSubmit(text.trim())}>
          {submitLabel}
        </button>
      </div>
    </Sheet>
  );
}
