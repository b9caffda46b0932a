import { useCallback, useEffect, useRef, useState } from 'react';
import type { FloorArea, ServiceLists } from '../common/api.gen';
import type { CatalogDisplay } from '../common/catalogTypes';
import { request, type CounterBridge } from '../common/counterApi';
import type { LinkStatus, StaffState } from '../common/types';
import type { Ticket } from '../counter/ticketTypes';

/** How often the floor is read again while nothing changes (the minutes move on). */
const REDRAW_MS = 15000;

export interface WaiterData {
  loaded: boolean;
  unconfigured: boolean;
  staff: StaffState;
  link: LinkStatus | null;
  catalog: CatalogDisplay | null;
  areas: FloorArea[];
  service: ServiceLists;
  /** The order being worked on: the current check, or the table waiting for its first item. */
  ticket: Ticket | null;
  tableWaiting: string | null;
  /** The current check waits on the fiscal register. */
  onDevice: boolean;
}

const NO_STAFF: StaffState = { enabled: false, current: null, permissions: [] };

/** What the waiter draws, read from the core and read again on every push that says it changed. */
export function useWaiterData(bridge: CounterBridge) {
  const [data, setData] = useState<WaiterData>({
    loaded: false,
    unconfigured: false,
    staff: NO_STAFF,
    link: null,
    catalog: null,
    areas: [],
    service: { ready: [], stands: [] },
    ticket: null,
    tableWaiting: null,
    onDevice: false,
  });
  const patch = useCallback((part: Partial<WaiterData>) => setData((held) => ({ ...held, ...part })), []);
  // One read at a time; asks that arrive meanwhile are served by one more read after it.
  const reading = useRef<Promise<void> | null>(null);
  const again = useRef(false);

  const readAll = useCallback(async () => {
    const [floor, service, ticket, session, options] = await Promise.all([
      request(bridge, 'tables.floor'),
      request(bridge, 'tables.service'),
      request(bridge, 'counter.ticket'),
      request(bridge, 'session.state'),
      request(bridge, 'counter.paymentOptions'),
    ]);
    patch({
      areas: floor.ok ? floor.areas : [],
      service: service.ok ? { ready: service.ready, stands: service.stands } : { ready: [], stands: [] },
      ticket: ticket.ok ? ticket.ticket : null,
      tableWaiting: session.ok ? session.tableWaiting : null,
      onDevice: options.ok ? options.onDevice : false,
    });
  }, [bridge, patch]);

  const refresh = useCallback((): Promise<void> => {
    if (reading.current) {
      again.current = true;
      return reading.current;
    }
    const run = (async () => {
      do {
        again.current = false;
        await readAll();
      } while (again.current);
      reading.current = null;
    })();
    reading.current = run;
    return run;
  }, [readAll]);

  const refreshCatalog = useCallback(async () => {
    const catalog = await request(bridge, 'catalog.display');
    if (catalog.ok) patch({ catalog });
  }, [bridge, patch]);

  useEffect(() => {
    let live = true;
    const stops = [
      bridge.subscribe('checks.changed', () => void refresh()),
      bridge.subscribe('staff.changed', (state) => {
        const s = state as StaffState;
        patch({ staff: { enabled: s.enabled, current: s.current, permissions: s.permissions } });
        void refresh();
      }),
      bridge.subscribe('link.status', (link) => patch({ link: link as LinkStatus })),
      bridge.subscribe('catalog.changed', () => void refreshCatalog().then(refresh)),
      bridge.subscribe('availability.changed', () => void refreshCatalog()),
    ];
    const timer = setInterval(() => void refresh(), REDRAW_MS);
    void (async () => {
      const staff = await request(bridge, 'staff.state');
      if (!live) return;
      if (!staff.ok) {
        patch({ loaded: true, unconfigured: true });
        return;
      }
      const [state] = await Promise.all([request(bridge, 'device.state'), refreshCatalog(), refresh()]);
      if (!live) return;
      patch({
        loaded: true,
        staff: { enabled: staff.enabled, current: staff.current, permissions: staff.permissions },
        link: state.ok ? state.link : null,
      });
    })();
    return () => {
      live = false;
      clearInterval(timer);
      for (const stop of stops) stop();
    };
  }, [bridge, patch, refresh, refreshCatalog]);

  return { data, refresh };
}
