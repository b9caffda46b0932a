import { expect, it } from 'vitest';
import type { CatalogDisplay, ProductView } from './catalogTypes';
import { blocksOf, groupRule, initialChoices, itemWithDefaults, missingGroups, tapOption, toSelections } from './optionChoice';

const product = (id: string, groups: string[], patch: Partial<ProductView> = {}): ProductView => ({
  id,
  code: id,
  name: id,
  productType: 'ITEM',
  shortName: 'x',
  taxCategoryCode: 'FOOD_SERVICE',
  allergens: [],
  tags: [],
  barcodes: [],
  modifierGroups: groups.map((groupId) => ({ groupId })),
  priceMinor: 1000,
  orderable: true,
  ...patch,
});

// A menu: one toast (which has its own sauces, one of three at most) and one drink, no default drink.
const catalog: CatalogDisplay = {
  version: 1,
  hubUrl: '',
  hasFloorPlan: false,
  hasPrintingStations: false,
  storeName: '',
  notes: {},
  categories: [],
  products: [
    product('menu', ['toast', 'drink'], { productType: 'COMBO' }),
    product('cheese', ['sauce']),
    product('mixed', ['sauce']),
    product('tea', []),
  ],
  optionGroups: {
    toast: {
      id: 'toast',
      code: 'toast',
      freeSelectCount: 0,
      maxQuantityPerOption: 1,
      name: 'Tost',
      minSelect: 1,
      maxSelect: 1,
      options: [
        { id: 'o-cheese', code: 'o-cheese', name: 'Kaşarlı', shortName: 'Kaşarlı', sortOrder: 0, isDefault: true, linkedProductId: 'cheese', priceMinor: 0 },
        { id: 'o-mixed', code: 'o-mixed', name: 'Karışık', shortName: 'Karışık', sortOrder: 0, isDefault: false, linkedProductId: 'mixed', priceMinor: 0 },
      ],
    },
    drink: { id: 'drink', code: 'drink', freeSelectCount: 0, maxQuantityPerOption: 1, name: 'İçecek', minSelect: 1, maxSelect: 1, options: [{ id: 'o-tea', code: 'o-tea', name: 'Çay', shortName: 'Çay', sortOrder: 0, isDefault: false, linkedProductId: 'tea', priceMinor: 0 }] },
    sauce: {
      id: 'sauce',
      code: 'sauce',
      freeSelectCount: 0,
      maxQuantityPerOption: 1,
      name: 'Soslar',
      minSelect: 0,
      maxSelect: 2,
      options: [
        { id: 'ketchup', code: 'ketchup', name: 'Ketçap', shortName: 'Ketçap', sortOrder: 0, isDefault: true, priceMinor: 0 },
        { id: 'mayo', code: 'mayo', name: 'Mayonez', shortName: 'Mayonez', sortOrder: 0, isDefault: false, priceMinor: 0 },
        { id: 'hot', code: 'hot', name: 'Acı', shortName: 'Acı', sortOrder: 0, isDefault: false, priceMinor: 0 },
      ],
    },
  },
};
const menu = catalog.products[0];

it('starts with the defaults, also in the groups of a default that links a product', () => {
  const choices = initialChoices(catalog, menu);
  expect(choices).toEqual({ toast: ['o-cheese'], drink: [], 'toast/o-cheese/sauce': ['ketchup'] });
  expect(blocksOf(catalog, menu, choices).map((b) => [b.key, b.under?.name ?? null])).toEqual([
    ['toast', null],
    ['toast/o-cheese/sauce', 'Kaşarlı'],
    ['drink', null],
  ]);
  expect(missingGroups(blocksOf(catalog, menu, choices), choices)).toEqual(['İçecek']);
});

it('replaces the choice in a group of one, toggles otherwise and ignores a choice beyond the maximum', () => {
  let choices = initialChoices(catalog, menu);
  const block = (key: string) => blocksOf(catalog, menu, choices).find((b) => b.key === key)!;
  const option = (group: string, id: string) => catalog.optionGroups[group].options.find((o) => o.id === id)!;

  choices = tapOption(catalog, choices, block('toast/o-cheese/sauce'), option('sauce', 'mayo'));
  choices = tapOption(catalog, choices, block('toast/o-cheese/sauce'), option('sauce', 'hot'));
  expect(choices['toast/o-cheese/sauce']).toEqual(['ketchup', 'mayo']);
  choices = tapOption(catalog, choices, block('toast/o-cheese/sauce'), option('sauce', 'ketchup'));
  expect(choices['toast/o-cheese/sauce']).toEqual(['mayo']);

  choices = tapOption(catalog, choices, block('toast'), option('toast', 'o-mixed'));
  expect(choices.toast).toEqual(['o-mixed']);
  expect(choices['toast/o-mixed/sauce']).toEqual(['ketchup']);
  expect(blocksOf(catalog, menu, choices).map((b) => b.key)).toEqual(['toast', 'toast/o-mixed/sauce', 'drink']);

  choices = tapOption(catalog, choices, block('drink'), option('drink', 'o-tea'));
  expect(toSelections(catalog, menu, choices)).toEqual([
    { groupId: 'toast', choices: [{ modifierId: 'o-mixed', quantity: 1, children: [{ groupId: 'sauce', choices: [{ modifierId: 'ketchup', quantity: 1, children: [] }] }] }] },
    { groupId: 'drink', choices: [{ modifierId: 'o-tea', quantity: 1, children: [] }] },
  ]);
});

it('names each group rule, with the choices that cost nothing', () => {
  expect([groupRule(1, 1), groupRule(2, 3), groupRule(0, 3), groupRule(0, 1), groupRule(0, 3, 1)]).toEqual([
    ' · zorunlu',
    ' · en az 2',
    ' · en çok 3',
    ' · isteğe bağlı',
    ' · en çok 3 · 1 seçim ücretsiz',
  ]);
});

it('adds at once only what needs no choice: defaults cover every required group', () => {
  const size = { id: 'size', code: 'size', name: 'Boy', minSelect: 1, maxSelect: 1, freeSelectCount: 0, maxQuantityPerOption: 1, options: [{ id: 'normal', code: 'normal', name: 'Normal', shortName: 'Normal', sortOrder: 0, isDefault: true, priceMinor: 0 }] };
  const withSize: CatalogDisplay = { ...catalog, optionGroups: { ...catalog.optionGroups, size }, products: [...catalog.products, product('cay', ['size'])] };
  const cay = withSize.products[withSize.products.length - 1];
  expect(itemWithDefaults(withSize, cay)).toEqual({ productId: 'cay', quantity: 1, selections: [{ groupId: 'size', choices: [{ modifierId: 'normal', quantity: 1, children: [] }] }] });
  // Optional groups alone ask nothing; the menu's drink has no default, so it must be chosen.
  expect(itemWithDefaults(catalog, catalog.products[1])?.selections).toEqual([{ groupId: 'sauce', choices: [{ modifierId: 'ketchup', quantity: 1, children: [] }] }]);
  expect(itemWithDefaults(catalog, menu)).toBeNull();
});
