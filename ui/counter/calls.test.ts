import { expect, it } from 'vitest';
import { mergeCalls, type IncomingCall } from './calls';

const call = (seq: number): IncomingCall => ({ phone: `0532000000${seq}`, receivedAt: '2026-10-23T12:00:00Z', seq });

it('puts each batch in front, newest first, and keeps the three newest calls once each', () => {
  const held = mergeCalls([], [call(1), call(2)]);
  expect(held.map((c) => c.seq)).toEqual([2, 1]);
  expect(mergeCalls(held, [call(4), call(3)]).map((c) => c.seq)).toEqual([4, 3, 2]);
  expect(mergeCalls(held, [call(2)]).map((c) => c.seq)).toEqual([2, 1]);
});
