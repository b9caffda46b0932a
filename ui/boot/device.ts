// What the core answers about this device's boot and settings (no keys ever come with it).
import type { Bridge } from '../common/bridge';

export type BootBridge = Pick<Bridge, 'call' | 'subscribe'>;

export interface DeviceSummary {
  deviceType: string;
  label: string;
  deviceName: string;
  storeName: string;
  hubUrl: string;
  deviceNo: string;
}

export interface LinkStatus {
  live: 'CONNECTING' | 'LIVE' | 'OFFLINE' | null;
  mode: 'NORMAL' | 'HUB_ONLY' | 'CLOUD_DIRECT' | 'STANDALONE' | null;
}

export interface BootState {
  screen: 'PAIRING' | 'SETTINGS' | 'DEVICE' | 'UNSUPPORTED' | 'START_ERROR';
  device: DeviceSummary | null;
  configured: boolean;
  link: LinkStatus | null;
  error: string;
}

export interface PrinterChoice {
  name: string;
  paperWidthMm: number;
  codepage: 'cp857' | 'cp1254';
  drawerPin: number;
}

export type FiscalChoice =
  | { kind: 'SIMULATED' }
  | { kind: 'INPOS'; bridgeUrl: string; fiscalDeviceId: string; hasToken?: boolean; token?: string };

export interface LocalSettings {
  fiscal: FiscalChoice;
  kioskFullscreen: boolean;
  autostart: boolean;
  kitchen: { view: string; station: string | null } | null;
  printer: PrinterChoice | null;
}

export interface OpenedSettings {
  device: DeviceSummary | null;
  settings: LocalSettings;
}

/** A result a person reads: `ok` with an optional text, or a Turkish refusal. */
export interface Outcome {
  ok: boolean;
  message?: string;
}

/** Reloads the page; the boot runs again from what the core has stored. */
export function reloadPage() {
  window.location.reload();
}
