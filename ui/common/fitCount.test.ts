import { expect, it } from 'vitest';
import { fitCount } from './fitCount';

it('keeps every item that fits, and room for "more" once some do not', () => {
  const widths = [60, 80, 100, 90];
  const cases: [available: number, expected: number][] = [
    [400, 4], // 60 + 4 + 80 + 4 + 100 + 4 + 90 = 342
    [342, 4],
    [341, 3], // "more" (50) + 64 + 84 + 104 = 302; the fourth would need 396
    [250, 2],
    [120, 1],
    [20, 1], // the first stays even when nothing fits
  ];
  for (const [available, expected] of cases) expect(fitCount(widths, available, 4, 50), `${available}`).toBe(expected);
});
