import { useCallback, useState } from 'react';

/**
 * Runs one send per key at a time and tells which keys are in flight. The screen changes only when
 * the event comes back from the hub, so a refused send leaves everything where it was.
 */
export function useSending() {
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const send = useCallback((key: string, work: () => Promise<unknown>) => {
    setBusy((now) => new Set(now).add(key));
    work()
      .catch(() => undefined)
      .finally(() =>
        setBusy((now) => {
          const next = new Set(now);
          next.delete(key);
          return next;
        }),
      );
  }, []);
  return { busy, send };
}
