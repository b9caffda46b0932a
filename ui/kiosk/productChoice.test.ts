import { describe, expect, it } from 'vitest';
import type { KioskMenu, MenuGroup, MenuOption, MenuProduct } from '../common/api.gen';
import { blocksOf, canAdd, defaultPicks, optionSummary, selectionsOf, step, toggle } from './productChoice';

const option = (id: string, extra: Partial<MenuOption> = {}): MenuOption => ({
  id,
  name: id,
  removeName: null,
  isDefault: false,
  linkedProductId: null,
  priceMinor: 0,
  orderable: true,
  ...extra,
});
const group = (id: string, options: MenuOption[], maxQuantityPerOption = 1): MenuGroup => ({ id, name: id, freeSelectCount: 0, maxQuantityPerOption, options });
const product = (id: string, groups: [string, number, number][] = []): MenuProduct => ({
  id,
  name: id,
  description: null,
  imageUrl: null,
  priceMinor: 1000,
  orderable: true,
  tag: null,
  caloriesKcal: null,
  allergens: [],
  groups: groups.map(([groupId, minSelect, maxSelect]) => ({ groupId, minSelect, maxSelect })),
  notes: [],
});

// A toast menu: choose the toast (whose sauces open below it) and a drink; toppings by the piece.
const menu: KioskMenu = {
  version: 1,
  language: 'tr',
  serviceType: 'TAKEAWAY',
  hubUrl: '',
  categories: [],
  products: {
    combo: product('combo', [['toast', 1, 1], ['drink', 1, 1], ['extra', 0, 3]]),
    cheese: product('cheese', [['sauce', 0, 2]]),
    mixed: product('mixed', [['sauce', 0, 2]]),
  },
  optionGroups: {
    toast: group('toast', [option('o-cheese', { isDefault: true, linkedProductId: 'cheese' }), option('o-mixed', { linkedProductId: 'mixed' })]),
    drink: group('drink', [option('tea', { isDefault: true }), option('juice', { orderable: false })]),
    sauce: group('sauce', [option('ketchup', { isDefault: true, removeName: 'no ketchup' }), option('mayo', { isDefault: true, removeName: 'no mayo' })]),
    extra: group('extra', [option('egg'), option('sucuk')], 2),
  },
};
const combo = menu.products.combo;

describe('the product page options', () => {
  it('starts from the defaults, also inside the product a default links', () => {
    const picks = defaultPicks(menu, combo);
    expect(blocksOf(menu, combo, picks).map((b) => [b.key, b.kind])).toEqual([
      ['toast', 'CHOICE'],
      ['toast/o-cheese/sauce', 'INGREDIENT'],
      ['drink', 'CHOICE'],
      ['extra', 'QUANTITY'],
    ]);
    expect(selectionsOf(menu, combo, picks)).toEqual([
      { groupId: 'toast', choices: [{ modifierId: 'o-cheese', quantity: 1, children: [{ groupId: 'sauce', choices: [{ modifierId: 'ketchup', quantity: 1 }, { modifierId: 'mayo', quantity: 1 }] }] }] },
      { groupId: 'drink', choices: [{ modifierId: 'tea', quantity: 1 }] },
      { groupId: 'extra', choices: [] },
    ]);
  });

  it('switches a single choice, opening the new linked product with its defaults', () => {
    const picks = defaultPicks(menu, combo);
    const [toastBlock] = blocksOf(menu, combo, picks);
    const switched = toggle(menu, picks, toastBlock, menu.optionGroups.toast.options[1]);
    expect(switched.toast).toEqual({ 'o-mixed': 1 });
    expect(blocksOf(menu, combo, switched).map((b) => b.key)).toContain('toast/o-mixed/sauce');
    expect(switched['toast/o-mixed/sauce']).toEqual({ ketchup: 1, mayo: 1 });
  });

  it('counts pieces against the per-option and the group maximum', () => {
    let picks = defaultPicks(menu, combo);
    const extra = blocksOf(menu, combo, picks).find((b) => b.key === 'extra')!;
    const [egg, sucuk] = menu.optionGroups.extra.options;
    picks = step(step(picks, extra, egg, 1), extra, egg, 1);
    expect(canAdd(picks, extra, egg)).toBe(false); // two per option
    picks = step(picks, extra, sucuk, 1);
    expect(canAdd(picks, extra, sucuk)).toBe(false); // three in the group
    expect(step(picks, extra, sucuk, 1)).toBe(picks);
    picks = step(step(picks, extra, egg, -1), extra, egg, -1);
    expect(picks.extra).toEqual({ sucuk: 1 });
  });

  it('sums up removed ingredients and extras for the cart', () => {
    let picks = defaultPicks(menu, combo);
    const sauce = blocksOf(menu, combo, picks).find((b) => b.kind === 'INGREDIENT')!;
    picks = toggle(menu, picks, sauce, menu.optionGroups.sauce.options[1]);
    const extra = blocksOf(menu, combo, picks).find((b) => b.key === 'extra')!;
    picks = step(step(picks, extra, menu.optionGroups.extra.options[0], 1), extra, menu.optionGroups.extra.options[0], 1);
    expect(optionSummary(menu, combo, picks)).toBe('o-cheese · no mayo · tea · egg ×2');
  });
});
