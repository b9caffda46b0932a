import { useCallback, useEffect, useMemo, useState } from 'react';
import { apiClient, type KitchenState, type LinkStatus } from '../common/api.gen';
import type { Bridge } from '../common/bridge';
import { reloadPage } from '../boot/device';
import { BoardScreen } from './BoardScreen';
import { ExpoScreen } from './ExpoScreen';
import { StationScreen } from './StationScreen';
import { PrinterOnlyPage, StationPicker, type Choice } from './StationPicker';
import { TICK_MS } from './useKitchenView';
import './kitchen.css';

type Loaded = { kind: 'loading' } | { kind: 'refused'; message: string } | { kind: 'ready'; state: KitchenState };

/** The kitchen display and the order board: the picker, or the view this device shows. */
export function KitchenApp({ bridge, link }: { bridge: Pick<Bridge, 'call' | 'subscribe'>; link: LinkStatus | null }) {
  const api = useMemo(() => apiClient(bridge), [bridge]);
  const [loaded, setLoaded] = useState<Loaded>({ kind: 'loading' });
  const [now, setNow] = useState(() => new Date());

  const load = useCallback(() => {
    api.call('kitchen.state').then(
      (answer) => setLoaded(answer.ok ? { kind: 'ready', state: answer } : { kind: 'refused', message: answer.message }),
      () => setLoaded({ kind: 'refused', message: 'Cihaz çekirdeğine ulaşılamadı.' }),
    );
  }, [api]);

  useEffect(() => {
    load();
    const timer = setInterval(() => setNow(new Date()), TICK_MS);
    return () => clearInterval(timer);
  }, [load]);

  // The picker and the printer-only page wait for the hub's station list.
  const waitsForContext = loaded.kind === 'ready' && loaded.state.view === 'station' && loaded.state.stations === null;
  useEffect(() => {
    if (!waitsForContext) return;
    return api.subscribe('kitchen.changed', load);
  }, [api, load, waitsForContext]);

  const pick = useCallback(
    (choice: Choice) => {
      api.call('kitchen.pick', choice).then((answer) => answer.ok && reloadPage(), () => undefined);
    },
    [api],
  );

  if (loaded.kind === 'loading') return <main className="k-picker" />;
  if (loaded.kind === 'refused')
    return (
      <main className="k-picker">
        <p className="k-error" role="alert">
          {loaded.message}
        </p>
      </main>
    );
  const { state } = loaded;
  if (state.view === 'board') return <BoardScreen api={api} />;
  if (state.view === 'expo') return <ExpoScreen api={api} link={link} now={now} />;
  if (state.station === null) return <StationPicker stations={state.stations} pick={pick} />;
  if (state.printerOnly) return <PrinterOnlyPage name={state.stationName ?? ''} pick={pick} />;
  return <StationScreen api={api} title={state.stationName ?? state.station} stored={state.preferences} link={link} now={now} />;
}
