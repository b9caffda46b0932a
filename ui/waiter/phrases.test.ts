import { expect, it } from 'vitest';
import { phrasesIn, togglePhrase } from './phrases';

it('toggles a phrase in and out of a note', () => {
  const both = togglePhrase('Doğum günü', 'VIP');
  expect(both).toBe('Doğum günü, VIP');
  expect(togglePhrase(both, 'VIP')).toBe('Doğum günü');
  expect(togglePhrase('', 'VIP')).toBe('VIP');
});

it('reads parts split at commas and semicolons', () => {
  expect(phrasesIn('Alerji var;VIP ,  Çocuk var, ')).toEqual(['Alerji var', 'VIP', 'Çocuk var']);
  expect(togglePhrase('Alerji var; VIP', 'Alerji var')).toBe('VIP');
});
