import type { DeviceSummary, LinkStatus } from './device';
import { Screen } from './Screen';

const LIVE_TEXT: Record<string, string> = {
  LIVE: 'Canlı bağlantı kuruldu',
  CONNECTING: 'Hub’a bağlanıyor…',
  OFFLINE: 'Hub’a ulaşılamıyor; yeniden deneniyor',
};
const MODE_TEXT: Record<string, string> = {
  NORMAL: 'Hub ve bulut erişilebilir',
  HUB_ONLY: 'Yalnız hub erişilebilir',
  CLOUD_DIRECT: 'Hub yok; doğrudan bulut',
  STANDALONE: 'Çevrimdışı',
};
const NOT_CONFIGURED: Record<string, string> = {
  POS: 'Kasa yapılandırılmamış',
  WAITER_HANDHELD: 'Garson terminali yapılandırılmamış',
};

/** Where a device type's own screen comes: its type, and how its link to the hub stands. */
export function DevicePlaceholder({
  device,
  configured,
  link,
}: {
  device: DeviceSummary;
  configured: boolean;
  link: LinkStatus | null;
}) {
  return (
    <Screen>
      <h1>{device.label}</h1>
      <p className="d-muted">
        {device.deviceName} · {device.storeName}
      </p>
      {!configured ? (
        <div className="d-error" role="alert">
          {NOT_CONFIGURED[device.deviceType] ?? 'Cihaz yapılandırılmamış'}
        </div>
      ) : (
        <ul className="d-link" aria-label="Bağlantı durumu">
          {link?.live && (
            <li className={`d-live d-live-${link.live.toLowerCase()}`} data-live={link.live}>
              {LIVE_TEXT[link.live]}
            </li>
          )}
          {link?.mode && <li data-mode={link.mode}>{MODE_TEXT[link.mode]}</li>}
        </ul>
      )}
    </Screen>
  );
}
