import { expect, it } from 'vitest';
import { pairingCode } from './PairingScreen';

it('turns what is typed into the code the back office shows', () => {
  const cases: [string, string][] = [
    ['abcd2345', 'ABCD2345'],
    ['abcd 2345 ', 'ABCD2345'],
    ['ab-cd_23.45', 'ABCD2345'],
    ['ABCD23456789', 'ABCD2345'],
    ['çğş12', '12'],
  ];
  for (const [typed, code] of cases) expect(pairingCode(typed)).toBe(code);
});
