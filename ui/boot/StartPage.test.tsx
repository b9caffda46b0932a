import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { BRIDGE_CLOSED, BridgeError, type Bridge } from '../common/bridge';
import { StartPage, type AppInfo } from './StartPage';

afterEach(cleanup);

/** A bridge whose `app.info` answer the test gives; every call is recorded. */
function fakeBridge() {
  const calls: { method: string; params?: Record<string, unknown> }[] = [];
  let answerInfo!: (info: AppInfo) => void;
  let failInfo!: (error: Error) => void;
  const info = new Promise<AppInfo>((resolve, reject) => {
    answerInfo = resolve;
    failInfo = reject;
  });
  const bridge: Pick<Bridge, 'call'> = {
    call<T>(method: string, params?: Record<string, unknown>) {
      calls.push({ method, params });
      return (method === 'app.info' ? info : Promise.resolve(null)) as Promise<T>;
    },
  };
  return { bridge, calls, answerInfo, failInfo };
}

function valueOf(label: string) {
  return screen.getByText(label, { selector: 'dt' }).nextElementSibling?.textContent;
}

it('shows the core it reached, then logs the version it shows', async () => {
  const { bridge, calls, answerInfo } = fakeBridge();
  render(<StartPage bridge={bridge} />);

  expect(screen.getByRole('heading').textContent).toBe('Rimo');
  expect(screen.getByText('Bağlanıyor…')).toBeTruthy();
  expect(calls).toEqual([{ method: 'app.info', params: undefined }]);

  await act(async () =>
    answerInfo({ version: '0.2.0', platform: 'LINUX', dataFolder: '/tmp/x/data/com.kuvel.device' }),
  );

  expect(screen.queryByText('Bağlanıyor…')).toBeNull();
  expect(valueOf('Sürüm')).toBe('0.2.0');
  expect(valueOf('Platform')).toBe('LINUX');
  expect(valueOf('Veri klasörü')).toBe('/tmp/x/data/com.kuvel.device');
  expect(calls.slice(1)).toEqual([
    { method: 'app.log', params: { level: 'INFO', message: 'start page shows version 0.2.0' } },
  ]);
});

it('says the core could not be reached, with the reason, and logs nothing', async () => {
  const { bridge, calls, failInfo } = fakeBridge();
  render(<StartPage bridge={bridge} />);

  await act(async () => failInfo(new BridgeError(BRIDGE_CLOSED, 'Köprü bağlantısı kapandı (kod 1006)')));

  const alert = screen.getByRole('alert');
  expect(alert.textContent).toContain('Cihaz çekirdeğine ulaşılamadı');
  expect(alert.textContent).toContain('Köprü bağlantısı kapandı (kod 1006)');
  expect(screen.queryByText('Sürüm')).toBeNull();
  expect(calls.map((c) => c.method)).toEqual(['app.info']);
});
