import { describe, expect, it } from 'vitest';
import { arrivals } from './tone';

describe('arrivals', () => {
  it('records the first look silently, then counts each key once however many arrive together', () => {
    const first = arrivals(null, ['t1', 'note:n1']);
    expect(first.fresh).toBe(0);
    const second = arrivals(first.seen, ['t1', 'note:n1', 't2', 't3']);
    expect(second.fresh).toBe(2);
    const again = arrivals(second.seen, ['t2', 't3']);
    expect(again.fresh).toBe(0);
    // A ticket that left and comes back (recalled) is not news.
    expect(arrivals(again.seen, ['t1']).fresh).toBe(0);
  });
});
