import { useLayoutEffect, useState, type RefObject } from 'react';

/**
 * How many of the items (their widths in order, with `gap` between them) fit into `available`; when
 * not all do, room is kept for a "more" control of width `moreWidth` after them. The first item
 * always stays.
 */
export function fitCount(widths: readonly number[], available: number, gap: number, moreWidth: number): number {
  const total = widths.reduce((sum, width, i) => sum + width + (i > 0 ? gap : 0), 0);
  if (total <= available) return widths.length;
  let used = moreWidth;
  let count = 0;
  for (const width of widths) {
    used += width + gap;
    if (used > available && count > 0) break;
    count += 1;
  }
  return count;
}

/**
 * `fitCount` of the children of `measure` (a hidden row holding every item and the "more" control
 * last) against the width of `box`, again whenever `box` changes size or `key` changes.
 */
export function useFitCount(box: RefObject<HTMLElement | null>, measure: RefObject<HTMLElement | null>, gap: number, key: string): number {
  const [count, setCount] = useState(Number.MAX_SAFE_INTEGER);
  useLayoutEffect(() => {
    const outer = box.current;
    const row = measure.current;
    if (!outer || !row) return;
    const update = () => {
      const widths = [...row.children].map((child) => (child as HTMLElement).offsetWidth);
      const more = widths.pop() ?? 0;
      setCount(fitCount(widths, outer.clientWidth, gap, more + gap));
    };
    update();
    const observer = new ResizeObserver(update);
    observer.observe(outer);
    return () => observer.disconnect();
  }, [box, measure, gap, key]);
  return count;
}
