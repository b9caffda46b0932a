import { describe, expect, it } from 'vitest';
import { HUB_ADDRESS, isSecureHubAddress } from './hubAddress';

describe('hub address', () => {
  it.each([
    ['http://192.168.1.10:8787', true, false],
    ['http://hub-1.magaza.local:8787/', true, false],
    ['https://hub-1.magaza.local:8787', false, true],
    [' HTTPS://192.168.1.10 ', false, true],
    ['http://192.168.1.10:8787/api', false, false],
  ])('%s: valid %s, secure %s', (typed, valid, secure) => {
    expect(HUB_ADDRESS.test(typed.trim())).toBe(valid);
    expect(isSecureHubAddress(typed)).toBe(secure);
  });
});
