import { expect, it } from 'vitest';
import { hubStatusText, visibleSections, type SectionFacts } from './sections';

const CASHIER = new Set(['tab.tables', 'tab.orders', 'tab.delivery', 'tab.platforms', 'tab.refunds', 'tab.accounts', 'tab.shift', 'tab.reports', 'tab.settings']);
const facts = (patch: Partial<SectionFacts>): SectionFacts => ({
  hasFloorPlan: true,
  hasPrintingStations: true,
  hidden: [],
  may: () => true,
  ...patch,
});
const ids = (f: SectionFacts) => visibleSections(f).map((s) => s.id);

it('shows every section to someone who may open them all, in bar order', () => {
  expect(ids(facts({}))).toEqual(['sell', 'tables', 'orders', 'delivery', 'platforms', 'refunds', 'collect', 'close', 'reports', 'settings']);
});

it('hides what the person lacks, what the configuration hides and what the store does not have', () => {
  const withoutRefunds = (p: string) => CASHIER.has(p) && p !== 'tab.refunds';
  expect(ids(facts({ may: withoutRefunds }))).not.toContain('refunds');
  expect(ids(facts({ hidden: ['reports', 'sell'] }))).toEqual(expect.arrayContaining(['sell']));
  expect(ids(facts({ hidden: ['reports'] }))).not.toContain('reports');
  expect(ids(facts({ hasFloorPlan: false, hasPrintingStations: false }))).toEqual(
    expect.not.arrayContaining(['tables', 'orders']),
  );
  expect(ids(facts({ may: () => false }))).toEqual(['sell']);
});

it('names the hub status by link mode', () => {
  expect([
    hubStatusText('NORMAL', false),
    hubStatusText('HUB_ONLY', false),
    hubStatusText('HUB_ONLY', true),
    hubStatusText('STANDALONE', false),
    hubStatusText(null, false),
  ]).toEqual(['Hub bağlı', 'Hub bağlı (bulut yok)', "Yedek hub'a bağlı (bulut yok)", 'Hub yok, çevrimdışı', 'Hub yok, çevrimdışı']);
});
