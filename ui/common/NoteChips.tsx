import type { NoteGroupView } from './catalogTypes';
import { toggleNote } from './notes';

/** The preset notes offered for a product, as chips that toggle each phrase in `note`. */
export function NoteChips({ groups, note, max, onChange }: { groups: NoteGroupView[]; note: string; max: number; onChange: (note: string) => void }) {
  if (groups.length === 0) return null;
  const held = note.split(',').map((part) => part.trim());
  return (
    <div className="c-note-chips">
      {groups.flatMap((group) =>
        group.notes.map((phrase) => (
          <button
            key={`${group.name}:${phrase}`}
            type="button"
            className={held.includes(phrase) ? 'c-chip c-chip-on' : 'c-chip'}
            aria-pressed={held.includes(phrase)}
            onClick={() => onChange(toggleNote(note, phrase, max))}
          >
            {phrase}
          </button>
        )),
      )}
    </div>
  );
}
