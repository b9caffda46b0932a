// The counter's sections in the order of the top bar, and which of them a person sees.

export type SectionId =
  | 'sell'
  | 'tables'
  | 'orders'
  | 'delivery'
  | 'platforms'
  | 'refunds'
  | 'collect'
  | 'close'
  | 'reports'
  | 'settings';

export interface Section {
  id: SectionId;
  label: string;
  permission: string | null;
}

export const SECTIONS: readonly Section[] = [
  { id: 'sell', label: 'Satış', permission: null },
  { id: 'tables', label: 'Masalar', permission: 'tab.tables' },
  { id: 'orders', label: 'Siparişler', permission: 'tab.orders' },
  { id: 'delivery', label: 'Paket servis', permission: 'tab.delivery' },
  { id: 'platforms', label: 'Platformlar', permission: 'tab.platforms' },
  { id: 'refunds', label: 'İade', permission: 'tab.refunds' },
  { id: 'collect', label: 'Cari', permission: 'tab.accounts' },
  { id: 'close', label: 'Vardiya', permission: 'tab.shift' },
  { id: 'reports', label: 'Raporlar', permission: 'tab.reports' },
  { id: 'settings', label: 'Ayarlar', permission: 'tab.settings' },
];

export interface SectionFacts {
  /** The catalogue has a floor plan with at least one area. */
  hasFloorPlan: boolean;
  /** Some kitchen station prints without a screen. */
  hasPrintingStations: boolean;
  /** The counter configuration's `hiddenSections`. */
  hidden: readonly string[];
  /** Whether the signed-in person holds a permission (always true without sign-in). */
  may: (permission: string) => boolean;
}

/** The sections shown, in bar order: the sale section always. */
export function visibleSections(facts: SectionFacts): Section[] {
  return SECTIONS.filter((section) => {
    if (section.id === 'sell') return true;
    if (section.id === 'tables' && !facts.hasFloorPlan) return false;
    if (section.id === 'orders' && !facts.hasPrintingStations) return false;
    if (facts.hidden.includes(section.id)) return false;
    return section.permission === null || facts.may(section.permission);
  });
}

/** Hub status text by link mode. */
export function hubStatusText(mode: string | null, onStandby: boolean): string {
  if (mode === 'NORMAL') return 'Hub bağlı';
  if (mode === 'HUB_ONLY') return onStandby ? "Yedek hub'a bağlı (bulut yok)" : 'Hub bağlı (bulut yok)';
  return 'Hub yok, çevrimdışı';
}
