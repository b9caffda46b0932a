import { expect, it } from 'vitest';
import type { ProductView } from './catalogTypes';
import { isCashQrText, searchProducts, shownCategories, tapKind } from './catalogView';

const product = (name: string, patch: Partial<ProductView> = {}): ProductView => ({
  id: name,
  code: name.toUpperCase(),
  name,
  productType: 'ITEM',
  shortName: 'x',
  taxCategoryCode: 'FOOD_SERVICE',
  allergens: [],
  tags: [],
  barcodes: [],
  modifierGroups: [],
  priceMinor: 100,
  orderable: true,
  ...patch,
});

it('searches name, code and stock code in Turkish lower case', () => {
  const products = [product('Işıklı Çay', { code: 'CAY' }), product('Ilık Su', { code: 'SU', stockCode: 'STK-9' }), product('Simit', { code: 'SIMIT' })];
  expect(searchProducts(products, 'IŞIK').map((p) => p.name)).toEqual(['Işıklı Çay']);
  expect(searchProducts(products, 'stk-9').map((p) => p.name)).toEqual(['Ilık Su']);
  // "SIMIT" lower-cased the Turkish way is "sımıt", so "simit" matches the name only.
  expect(searchProducts(products, 'simit').map((p) => p.name)).toEqual(['Simit']);
  expect(searchProducts(products, '  ')).toEqual([]);
});

it('hides hidden categories unless none would be left', () => {
  const categories = [{ id: 'a', code: 'A', name: 'A', productIds: [] }, { id: 'b', code: 'B', name: 'B', productIds: [] }];
  expect(shownCategories(categories, ['a']).map((c) => c.id)).toEqual(['b']);
  expect(shownCategories(categories, ['a', 'b']).map((c) => c.id)).toEqual(['a', 'b']);
});

it('decides how a tap goes on', () => {
  expect(tapKind(product('x', { orderable: false, modifierGroups: [{ groupId: 'g' }] }))).toBe('SOLD_OUT');
  expect(tapKind(product('x', { soldBy: 'WEIGHT', modifierGroups: [{ groupId: 'g' }] }))).toBe('QUANTITY');
  expect(tapKind(product('x', { modifierGroups: [{ groupId: 'g' }] }))).toBe('OPTIONS');
  expect(tapKind(product('x', { soldBy: null }))).toBe('ADD');
});

it('tells a cash-payment QR token from a barcode', () => {
  expect(isCashQrText(' Q1.eyJhIjoxfQ.c2ln ')).toBe(true);
  expect(isCashQrText('8690000100019')).toBe(false);
  expect(isCashQrText('Q1.abc')).toBe(false);
  expect(isCashQrText('Q1.ab+c.def')).toBe(false);
});
