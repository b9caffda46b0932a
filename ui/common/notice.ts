import { useCallback, useEffect, useState } from 'react';

export interface Notice {
  kind: 'ok' | 'bad';
  text: string;
}

export const NOTICE_MS = 6000;

/** One notice at a time; each goes after `ms` (6 s), a newer one replaces it at once. */
export function useNotice(ms = NOTICE_MS) {
  const [notice, setNotice] = useState<(Notice & { serial: number }) | null>(null);
  const notify = useCallback((kind: Notice['kind'], text: string) => {
    setNotice((held) => ({ kind, text, serial: (held?.serial ?? 0) + 1 }));
  }, []);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), ms);
    return () => clearTimeout(timer);
  }, [notice, ms]);
  return { notice, notify };
}

export type Notify = (kind: Notice['kind'], text: string) => void;
