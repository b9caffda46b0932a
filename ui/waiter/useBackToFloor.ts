import { useEffect, useRef } from 'react';

/**
 * The device's back gesture returns to the floor and never leaves the screen: the entry before the
 * application's is marked as the floor, and going back to it adds the application's again.
 */
export function useBackToFloor(toFloor: () => void) {
  const latest = useRef(toFloor);
  latest.current = toFloor;
  useEffect(() => {
    const state = window.history.state as { kuvel?: string } | null;
    if (state?.kuvel !== 'app') {
      window.history.replaceState({ ...(state ?? {}), kuvel: 'floor' }, '');
      window.history.pushState({ kuvel: 'app' }, '');
    }
    const onBack = (event: PopStateEvent) => {
      if ((event.state as { kuvel?: string } | null)?.kuvel !== 'floor') return;
      window.history.pushState({ kuvel: 'app' }, '');
      latest.current();
    };
    window.addEventListener('popstate', onBack);
    return () => window.removeEventListener('popstate', onBack);
  }, []);
}
