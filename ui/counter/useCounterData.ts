import { useCallback, useEffect, useRef, useState } from 'react';
import type { CatalogDisplay } from '../common/catalogTypes';
import { request, type CounterBridge } from '../common/counterApi';
import type { Board, Ticket } from './ticketTypes';
import type { LinkStatus, StaffState } from '../common/types';

export interface CounterConfig {
  hiddenSections?: string[];
  hiddenCategories?: string[];
  payments?: Record<string, boolean>;
  printing?: { autoPrintCheck?: boolean };
  [key: string]: unknown;
}

export interface FiscalBadge {
  status: { connected: boolean; paired: boolean; message: string | null } | null;
  model?: string | null;
  /** False on the cash-only stand-in: there is no register here at all. */
  cardsAccepted?: boolean;
}

export interface CounterData {
  /** False until the first answers are in; `unconfigured` when the core has no counter runtime. */
  loaded: boolean;
  unconfigured: boolean;
  staff: StaffState;
  link: LinkStatus | null;
  catalog: CatalogDisplay | null;
  config: CounterConfig;
  ticket: Ticket | null;
  board: Board;
  badge: FiscalBadge | null;
  soldOutCount: number;
}

const EMPTY_BOARD: Board = { parked: [], open: [], awaitingCash: [] };
const NO_STAFF: StaffState = { enabled: false, current: null, permissions: [] };

/**
 * What the counter draws, read from the core and read again whenever a push says it changed. The
 * ticket and the lists are re-read after every action through `refreshTicket`.
 */
export function useCounterData(bridge: CounterBridge) {
  const [data, setData] = useState<CounterData>({
    loaded: false,
    unconfigured: false,
    staff: NO_STAFF,
    link: null,
    catalog: null,
    config: {},
    ticket: null,
    board: EMPTY_BOARD,
    badge: null,
    soldOutCount: 0,
  });
  const patch = useCallback((part: Partial<CounterData>) => setData((held) => ({ ...held, ...part })), []);
  // One ticket read at a time; asks that arrive meanwhile are served by one more read after it.
  const reading = useRef<Promise<void> | null>(null);
  const again = useRef(false);

  const readTicket = useCallback(async () => {
    const ticket = await request(bridge, 'counter.ticket');
    const current = ticket.ok ? ticket.ticket : null;
    // The lists beside the ticket are drawn only while no check is current.
    const board = current ? null : await request(bridge, 'counter.board');
    patch({
      ticket: current,
      ...(board ? { board: board.ok ? { parked: board.parked, open: board.open, awaitingCash: board.awaitingCash } : EMPTY_BOARD } : {}),
    });
  }, [bridge, patch]);

  const refreshTicket = useCallback((): Promise<void> => {
    if (reading.current) {
      again.current = true;
      return reading.current;
    }
    const run = (async () => {
      do {
        again.current = false;
        await readTicket();
      } while (again.current);
      reading.current = null;
    })();
    reading.current = run;
    return run;
  }, [readTicket]);

  const refreshStaff = useCallback(async () => {
    const staff = await request(bridge, 'staff.state');
    if (staff.ok) patch({ staff: { enabled: staff.enabled, current: staff.current, permissions: staff.permissions } });
    return staff;
  }, [bridge, patch]);

  const refreshCatalog = useCallback(async () => {
    const [catalog, availability] = await Promise.all([
      request(bridge, 'catalog.display'),
      request(bridge, 'catalog.availability'),
    ]);
    if (catalog.ok) patch({ catalog });
    if (availability.ok) patch({ soldOutCount: availability.soldOut.length });
  }, [bridge, patch]);

  useEffect(() => {
    let live = true;
    const stops = [
      bridge.subscribe('checks.changed', () => void refreshTicket()),
      bridge.subscribe('staff.changed', (state) => {
        const s = state as StaffState;
        patch({ staff: { enabled: s.enabled, current: s.current, permissions: s.permissions } });
      }),
      bridge.subscribe('link.status', (link) => patch({ link: link as LinkStatus })),
      bridge.subscribe('catalog.changed', () => void refreshCatalog()),
      bridge.subscribe('availability.changed', () => void refreshCatalog()),
      bridge.subscribe('config.changed', (data) => patch({ config: (data as { config: CounterConfig }).config })),
      bridge.subscribe('fiscal.badge', (badge) => patch({ badge: { ...(badge as FiscalBadge) } })),
    ];
    void (async () => {
      const staff = await refreshStaff();
      if (!live) return;
      if (!staff.ok) {
        patch({ loaded: true, unconfigured: true });
        return;
      }
      const [config, badge, state] = await Promise.all([
        request(bridge, 'config.get'),
        request(bridge, 'fiscal.badge'),
        request(bridge, 'device.state'),
        refreshCatalog(),
        refreshTicket(),
      ]);
      if (!live) return;
      patch({
        loaded: true,
        config: config.ok ? config.config : {},
        badge: badge.ok ? badge : null,
        link: state.ok ? state.link : null,
      });
    })();
    return () => {
      live = false;
      for (const stop of stops) stop();
    };
  }, [bridge, patch, refreshCatalog, refreshStaff, refreshTicket]);

  return { data, refreshTicket, refreshStaff };
}
