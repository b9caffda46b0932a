// Note phrases toggled into a free-text note, as chips do it.

/** Removes `phrase` when the note holds it, else appends it after ", " (within `max` characters). */
export function toggleNote(note: string, phrase: string, max: number): string {
  const parts = note
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
  if (parts.includes(phrase)) return parts.filter((part) => part !== phrase).join(', ');
  const next = [...parts, phrase].join(', ');
  return next.length <= max ? next : note;
}

/** Appends `phrase` after ", " unless the note already holds it. */
export function appendPhrase(note: string, phrase: string, max: number): string {
  if (note.includes(phrase)) return note;
  const next = note.trim() === '' ? phrase : `${note.trim()}, ${phrase}`;
  return next.length <= max ? next : note;
}
