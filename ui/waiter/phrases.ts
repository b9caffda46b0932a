// Ready phrases of the note sheets, toggled into the note as comma-separated parts.

export const TABLE_NOTE_PHRASES = ['Doğum günü', 'Alerji var', 'Çocuk var', 'VIP', 'Rezervasyonlu', 'Acelesi var'] as const;
export const KITCHEN_NOTE_PHRASES = [
  'Acele edin',
  'Çocuk yemeği önce',
  'Alerji: dikkat',
  'Birlikte çıksın',
  'Sipariş iptal etmeyin',
  'Masa bekliyor',
] as const;

/** The parts of a note: split at "," or ";" (with the spaces after), trimmed, blanks left out. */
export function phrasesIn(text: string): string[] {
  return text
    .split(/[,;]\s*/)
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

/** Removes `phrase` when the note holds it, else appends it; the parts joined by ", ". */
export function togglePhrase(text: string, phrase: string): string {
  const parts = phrasesIn(text);
  return (parts.includes(phrase) ? parts.filter((part) => part !== phrase) : [...parts, phrase]).join(', ');
}
