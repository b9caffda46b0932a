import { describe, expect, it } from 'vitest';
import { minutesSeconds } from './format';

describe('minutesSeconds', () => {
  it.each([
    [0, '00:00'],
    [299, '04:59'],
    [300, '05:00'],
    [6000, '100:00'],
    [-3, '00:00'],
  ])('%i s is %s', (seconds, text) => expect(minutesSeconds(seconds)).toBe(text));
});
