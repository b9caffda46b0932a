import { expect, it } from 'vitest';
import { CornerTaps, isCornerPress, isSettingsKey } from './gesture';

it('opens on the fifth corner press within 2.5 s, and counts afresh after opening', () => {
  const taps = new CornerTaps();
  const at = (moments: number[]) => moments.map((moment) => taps.press(moment));

  expect(at([0, 500, 1000, 1500])).toEqual([false, false, false, false]);
  expect(taps.press(2499)).toBe(true);
  expect(at([2600, 2700, 2800, 2900])).toEqual([false, false, false, false]);
  expect(taps.press(3000)).toBe(true);
});

it('forgets presses 2.5 s old or older', () => {
  const taps = new CornerTaps();
  // Five presses, but the first is exactly 2500 ms before the fifth.
  expect([0, 1000, 1500, 2000, 2500].map((moment) => taps.press(moment))).toEqual([false, false, false, false, false]);
  expect(taps.press(2600)).toBe(true);

  const slow = new CornerTaps();
  expect([0, 700, 1400, 2100, 2800, 3500].map((moment) => slow.press(moment)).some(Boolean)).toBe(false);
});

it('knows the corner and the key', () => {
  expect(isCornerPress(60, 60)).toBe(true);
  expect(isCornerPress(61, 10)).toBe(false);
  expect(isCornerPress(10, 61)).toBe(false);
  expect(isSettingsKey({ ctrlKey: true, shiftKey: true, key: 'S' })).toBe(true);
  expect(isSettingsKey({ ctrlKey: true, shiftKey: true, key: 's' })).toBe(true);
  expect(isSettingsKey({ ctrlKey: true, shiftKey: false, key: 's' })).toBe(false);
});
