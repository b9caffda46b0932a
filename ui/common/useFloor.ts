import { useCallback, useEffect, useState } from 'react';
import type { FloorArea } from './api.gen';
import { request, type CounterBridge } from './counterApi';

const REDRAW_MS = 15000;

/** The floor view from the core, read again when checks change and every 15 s (the minutes move on). */
export function useFloor(bridge: CounterBridge) {
  const [areas, setAreas] = useState<FloorArea[] | null>(null);
  const refresh = useCallback(async () => {
    const floor = await request(bridge, 'tables.floor');
    setAreas(floor.ok ? floor.areas : []);
  }, [bridge]);
  useEffect(() => {
    void refresh();
    const stop = bridge.subscribe('checks.changed', () => void refresh());
    const timer = setInterval(() => void refresh(), REDRAW_MS);
    return () => {
      stop();
      clearInterval(timer);
    };
  }, [bridge, refresh]);
  return { areas, refresh };
}
