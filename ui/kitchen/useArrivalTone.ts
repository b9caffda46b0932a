import { useEffect, useRef } from 'react';
import type { KitchenPreferences } from '../common/api.gen';
import { arrivals, playTone } from './tone';

/** One tone per update that brings tickets or kitchen notes not seen since the screen started. */
export function useArrivalTone(keys: readonly string[] | undefined, preferences: KitchenPreferences) {
  const seen = useRef<Set<string> | null>(null);
  const joined = keys?.join('\n');
  useEffect(() => {
    if (keys === undefined) return;
    const next = arrivals(seen.current, keys);
    seen.current = next.seen;
    if (next.fresh > 0 && preferences.sound) playTone(preferences.volume);
    // Only a change of the shown keys counts; the preferences are read as they are then.
  }, [joined]);
}
