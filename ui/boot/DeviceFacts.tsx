import { useEffect, useState } from 'react';
import { apiClient, type AppInfo } from '../common/api.gen';
import type { Bridge } from '../common/bridge';

/**
 * The program's version, platform and data folder, for the technician who sets the device up. Once
 * shown, the device log says so: the sign that the page reached the core and drew.
 */
export function DeviceFacts({ bridge }: { bridge: Pick<Bridge, 'call' | 'subscribe'> }) {
  const [info, setInfo] = useState<AppInfo | null>(null);
  useEffect(() => {
    let current = true;
    const api = apiClient(bridge);
    api.call('app.info').then(
      (answer) => {
        if (!current) return;
        setInfo(answer);
        api
          .call('app.log', { level: 'INFO', message: `start page shows version ${answer.version}` })
          .catch((error: unknown) => console.error('app.log failed', error));
      },
      (error: unknown) => console.error('app.info failed', error),
    );
    return () => {
      current = false;
    };
  }, [bridge]);
  if (!info) return null;
  return (
    <dl className="facts d-muted">
      <div>
        <dt>Sürüm</dt>
        <dd>{info.version}</dd>
      </div>
      <div>
        <dt>Platform</dt>
        <dd>{info.platform}</dd>
      </div>
      <div>
        <dt>Veri klasörü</dt>
        <dd className="path">{info.dataFolder}</dd>
      </div>
    </dl>
  );
}
