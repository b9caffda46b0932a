import { useEffect, useState } from 'react';
import type { Bridge } from '../common/bridge';

/** What `app.info` answers. */
export interface AppInfo {
  version: string;
  platform: string;
  dataFolder: string;
}

type View =
  | { state: 'waiting' }
  | { state: 'ready'; info: AppInfo }
  | { state: 'failed'; message: string };

/** The first screen: shows which core answered, or why none did. */
export function StartPage({ bridge }: { bridge: Pick<Bridge, 'call'> }) {
  const [view, setView] = useState<View>({ state: 'waiting' });

  useEffect(() => {
    let current = true;
    bridge.call<AppInfo>('app.info').then(
      (info) => current && setView({ state: 'ready', info }),
      (error: unknown) =>
        current &&
        setView({ state: 'failed', message: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      current = false;
    };
  }, [bridge]);

  const shownVersion = view.state === 'ready' ? view.info.version : null;
  useEffect(() => {
    if (shownVersion === null) return;
    bridge
      .call('app.log', { level: 'INFO', message: `start page shows version ${shownVersion}` })
      .catch((error: unknown) => console.error('start page: app.log failed', error));
  }, [bridge, shownVersion]);

  return (
    <main className="start">
      <h1>Rimo</h1>
      {view.state === 'waiting' && <p className="status">Bağlanıyor…</p>}
      {view.state === 'failed' && (
        <div className="failure" role="alert">
          <p className="status">Cihaz çekirdeğine ulaşılamadı</p>
          <p className="detail">{view.message}</p>
        </div>
      )}
      {view.state === 'ready' && (
        <dl className="facts">
          <div>
            <dt>Sürüm</dt>
            <dd>{view.info.version}</dd>
          </div>
          <div>
            <dt>Platform</dt>
            <dd>{view.info.platform}</dd>
          </div>
          <div>
            <dt>Veri klasörü</dt>
            <dd className="path">{view.info.dataFolder}</dd>
          </div>
        </dl>
      )}
    </main>
  );
}
