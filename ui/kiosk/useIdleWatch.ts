import { useCallback, useEffect, useRef, useState } from 'react';
import type { FlowSettings, Page } from './kioskTypes';

const CHECK_MS = 500;
const STAFF_CHECK_MS = 5000;
const STAFF_IDLE_MS = 300_000;
// Pages with timers of their own, or none.
const UNWATCHED = new Set<Page['name']>(['attract', 'success', 'cash']);

/**
 * The idle rule: after the page's quiet time a prompt asks whether the guest is still there, and
 * its deadline restarts the kiosk. A running payment (busy) is never interrupted; the staff area
 * has a longer limit of its own. Every touch or key counts, and any change of page closes a prompt.
 */
export function useIdleWatch(page: Page, busy: boolean, flow: FlowSettings, restart: () => void) {
  const lastTouch = useRef(Date.now());
  const [deadline, setDeadline] = useState<number | null>(null);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    const touch = () => {
      lastTouch.current = Date.now();
    };
    document.addEventListener('pointerdown', touch, true);
    document.addEventListener('keydown', touch, true);
    return () => {
      document.removeEventListener('pointerdown', touch, true);
      document.removeEventListener('keydown', touch, true);
    };
  }, []);

  useEffect(() => {
    setDeadline(null);
  }, [page]);

  useEffect(() => {
    if (page.name === 'staff') {
      const timer = setInterval(() => {
        if (Date.now() - lastTouch.current > STAFF_IDLE_MS) restart();
      }, STAFF_CHECK_MS);
      return () => clearInterval(timer);
    }
    if (UNWATCHED.has(page.name) || busy) return undefined;
    const timer = setInterval(() => {
      const at = Date.now();
      setNow(at);
      if (deadline !== null) {
        if (at >= deadline) restart();
        return;
      }
      const limitSeconds = page.name === 'payment' || page.name === 'card' ? flow.paymentIdleSeconds : flow.idleResetSeconds;
      if (at - lastTouch.current > limitSeconds * 1000) setDeadline(at + flow.idlePromptSeconds * 1000);
    }, CHECK_MS);
    return () => clearInterval(timer);
  }, [page, busy, deadline, flow, restart]);

  const carryOn = useCallback(() => {
    lastTouch.current = Date.now();
    setDeadline(null);
  }, []);

  const secondsLeft = deadline === null ? 0 : Math.max(0, Math.ceil((deadline - now) / 1000));
  return { prompting: deadline !== null, secondsLeft, carryOn };
}
