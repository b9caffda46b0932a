// The product side's lists: categories shown, search, tile tags, and which typed text is a kiosk's
// cash-payment QR token rather than a code.
import type { CatalogDisplay, CategoryView, ProductView } from './catalogTypes';

export function turkishLower(text: string): string {
  return text.toLocaleLowerCase('tr-TR');
}

/** The catalogue's categories minus the hidden ones, unless that would leave none. */
export function shownCategories(categories: CategoryView[], hidden: readonly string[]): CategoryView[] {
  const kept = categories.filter((category) => !hidden.includes(category.id));
  return kept.length > 0 ? kept : categories;
}

/** Products whose name, code and stock code together contain `text`, in Turkish lower case. */
export function searchProducts(products: ProductView[], text: string): ProductView[] {
  const wanted = turkishLower(text.trim());
  if (wanted === '') return [];
  return products.filter((product) =>
    turkishLower(`${product.name} ${product.code} ${product.stockCode ?? ''}`).includes(wanted),
  );
}

export function productsOf(catalog: CatalogDisplay, category: CategoryView | undefined): ProductView[] {
  if (!category) return [];
  return category.productIds.flatMap((id) => catalog.products.filter((product) => product.id === id));
}

/** "Tükendi", "Menü", "Seçenekli" or nothing. */
export function tileTag(product: ProductView): string {
  if (!product.orderable) return 'Tükendi';
  if (product.productType === 'COMBO') return 'Menü';
  if (product.modifierGroups.length > 0) return 'Seçenekli';
  return '';
}

/** How a tap goes on: a quantity to type, options to choose, or a piece straight onto the check. */
export function tapKind(product: ProductView): 'SOLD_OUT' | 'QUANTITY' | 'OPTIONS' | 'ADD' {
  if (!product.orderable) return 'SOLD_OUT';
  if (product.soldBy === 'WEIGHT' || product.soldBy === 'AMOUNT' || product.soldBy === 'COUNT') return 'QUANTITY';
  if (product.modifierGroups.length > 0) return 'OPTIONS';
  return 'ADD';
}

const BASE64URL = /^[A-Za-z0-9_-]+$/;

/** "Q1." and two base64url parts joined by one dot: the kiosk's cash-payment QR token. */
export function isCashQrText(text: string): boolean {
  const t = text.trim();
  if (!t.startsWith('Q1.')) return false;
  const parts = t.slice(3).split('.');
  return parts.length === 2 && parts.every((part) => BASE64URL.test(part));
}
