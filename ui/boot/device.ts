// What the core answers about this device's boot and settings (no keys ever come with it).
import type { MethodName, OpenedSettings as ApiOpenedSettings, ResultOf } from '../common/api.gen';
import type { Bridge } from '../common/bridge';

export type BootBridge = Pick<Bridge, 'call' | 'subscribe'>;

export type { BootState, DeviceSummary, LinkStatus } from '../common/api.gen';

/** Methods that answer a text a person reads: `ok` with a `message`. */
export type OutcomeMethod = {
  [M in MethodName]: ResultOf<M> extends { ok: boolean; message?: string | null } ? M : never;
}[MethodName];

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

/** `device.openSettings`: the settings record as the screen edits it. */
export type OpenedSettings = Omit<ApiOpenedSettings, 'settings'> & { settings: LocalSettings };

/** The core describes the settings record as any record; the screen reads the fields it edits. */
export function openedSettings(opened: ApiOpenedSettings): OpenedSettings {
  return { ...opened, settings: opened.settings as unknown as LocalSettings };
}

/** Reloads the page; the boot runs again from what the core has stored. */
export function reloadPage() {
  window.location.reload();
}
