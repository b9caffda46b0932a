import { expect, it } from 'vitest';
import { appendPhrase, toggleNote } from './notes';

it('toggles a phrase in and out of a note, keeping the rest', () => {
  expect(toggleNote('', 'Acısız', 120)).toBe('Acısız');
  expect(toggleNote('Acısız', 'Soğansız', 120)).toBe('Acısız, Soğansız');
  expect(toggleNote('Acısız, Soğansız', 'Acısız', 120)).toBe('Soğansız');
  expect(toggleNote('x'.repeat(118), 'Acısız', 120)).toBe('x'.repeat(118));
});

it('appends a check note phrase once', () => {
  expect(appendPhrase('Doğum günü', 'Alerji var', 200)).toBe('Doğum günü, Alerji var');
  expect(appendPhrase('Doğum günü, Alerji var', 'Alerji var', 200)).toBe('Doğum günü, Alerji var');
});
