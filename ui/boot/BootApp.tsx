import { useCallback, useEffect, useState } from 'react';
import { CounterApp } from '../counter/CounterApp';
import { KitchenApp } from '../kitchen/KitchenApp';
import { KioskApp } from '../kiosk/KioskApp';
import { WaiterApp } from '../waiter/WaiterApp';
import { DevicePlaceholder } from './DevicePlaceholder';
import { DeviceSettingsScreen } from './DeviceSettingsScreen';
import { apiClient } from '../common/api.gen';
import { openedSettings, reloadPage, type BootBridge, type BootState, type LinkStatus, type OpenedSettings } from './device';
import { installSettingsGesture } from './gesture';
import { PairingScreen } from './PairingScreen';
import { Screen } from './Screen';
import { StartErrorScreen } from './StartErrorScreen';
import { UnsupportedDeviceScreen } from './UnsupportedDeviceScreen';

const KITCHEN_TYPES = new Set(['KDS', 'ORDER_STATUS_BOARD']);

type View =
  | { kind: 'booting' }
  | { kind: 'boot'; state: BootState }
  | { kind: 'settings'; opened: OpenedSettings }
  | { kind: 'unreachable'; message: string };

/** The page: asks the core what it booted into and shows that screen, or the settings over it. */
export function BootApp({ bridge }: { bridge: BootBridge }) {
  const [view, setView] = useState<View>({ kind: 'booting' });
  const [link, setLink] = useState<LinkStatus | null>(null);

  const openSettings = useCallback(() => {
    apiClient(bridge)
      .call('device.openSettings')
      .then(
        (opened) => setView({ kind: 'settings', opened: openedSettings(opened) }),
        (error: unknown) => console.error('device.openSettings failed', error),
      );
  }, [bridge]);

  useEffect(() => {
    const api = apiClient(bridge);
    const stopLink = api.subscribe('link.status', (data: LinkStatus) => setLink(data));
    const stopReload = api.subscribe('device.reload', reloadPage);
    const activity = () => void api.call('device.activity').catch(() => undefined);
    const removeGesture = installSettingsGesture(document, openSettings, activity);
    activity();
    api.call('device.state').then(
      (state: BootState) => {
        setLink(state.link);
        if (state.screen === 'SETTINGS') openSettings();
        else setView({ kind: 'boot', state });
      },
      (error: unknown) => setView({ kind: 'unreachable', message: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      stopLink();
      stopReload();
      removeGesture();
    };
  }, [bridge, openSettings]);

  switch (view.kind) {
    case 'booting':
      return (
        <Screen>
          <p className="d-muted">Başlatılıyor…</p>
        </Screen>
      );
    case 'unreachable':
      return <StartErrorScreen error={`Cihaz çekirdeğine ulaşılamadı: ${view.message}`} onSettings={openSettings} />;
    case 'settings':
      return <DeviceSettingsScreen bridge={bridge} opened={view.opened} />;
    case 'boot':
      break;
  }
  const { state } = view;
  switch (state.screen) {
    case 'PAIRING':
      return <PairingScreen bridge={bridge} />;
    case 'START_ERROR':
      return <StartErrorScreen error={state.error} onSettings={openSettings} />;
    case 'UNSUPPORTED':
      return <UnsupportedDeviceScreen label={state.device?.label ?? ''} onSettings={openSettings} />;
    default:
      if (state.device?.deviceType === 'POS') return <CounterApp bridge={bridge} storeName={state.device.storeName} />;
      if (state.configured && KITCHEN_TYPES.has(state.device?.deviceType ?? '')) return <KitchenApp bridge={bridge} link={link} />;
      if (state.configured && state.device?.deviceType === 'KIOSK') return <KioskApp bridge={bridge} />;
      if (state.device?.deviceType === 'WAITER_HANDHELD') return <WaiterApp bridge={bridge} />;
      return state.device ? (
        <DevicePlaceholder device={state.device} configured={state.configured} link={link} />
      ) : (
        <StartErrorScreen error="Cihaz kaydı okunamadı" onSettings={openSettings} />
      );
  }
}
