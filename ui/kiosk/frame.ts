import { useEffect, useState } from 'react';

export const DESIGN_WIDTH = 1080;
export const DESIGN_HEIGHT = 1920;

/** The design surface's scale in the window: min(width / 1080, height / 1920), kept up with resizes. */
export function useDesignScale(): number {
  const measure = () => Math.min(window.innerWidth / DESIGN_WIDTH, window.innerHeight / DESIGN_HEIGHT);
  const [scale, setScale] = useState(measure);
  useEffect(() => {
    const resized = () => setScale(measure());
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, []);
  return scale;
}

/**
 * Keeps the guest inside the application: a marker entry over a base entry in the history, and a
 * back step onto the base pushes the marker again.
 */
export function useBackTrap(): void {
  useEffect(() => {
    window.history.replaceState({ kuvel: 'floor' }, '');
    window.history.pushState({ kuvel: 'app' }, '');
    const popped = (event: PopStateEvent) => {
      if ((event.state as { kuvel?: string } | null)?.kuvel !== 'app') window.history.pushState({ kuvel: 'app' }, '');
    };
    window.addEventListener('popstate', popped);
    return () => window.removeEventListener('popstate', popped);
  }, []);
}

/** True on the fifth tap within three seconds; older taps are forgotten. */
export function tapCounter(count = 5, windowMs = 3000) {
  let taps: number[] = [];
  return (at: number) => {
    taps = [...taps.filter((t) => at - t <= windowMs), at];
    if (taps.length < count) return false;
    taps = [];
    return true;
  };
}
