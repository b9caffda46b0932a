import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { OrderedItem } from '../common/api.gen';
import type { CatalogDisplay, ProductView } from '../common/catalogTypes';
import { isCashQrText, searchProducts, tapKind } from '../common/catalogView';
import { awaitsCash } from './checkLabels';
import { itemWithDefaults } from '../common/optionChoice';
import type { Ticket } from './ticketTypes';

const QR_REFUSED =
  'Elde açık bir adisyon var. Önce onu ödeyin ya da "Beklet" / "Kapat" ile kenara alın, sonra QR\'ı okutun.';

export type ProductDialog = { kind: 'QUANTITY' | 'OPTIONS'; product: ProductView } | null;

/**
 * What a tap, a long press and a submitted search or scan do to the check. A tap adds at once when
 * nothing must be chosen; the options dialog opens when something must, or on a long press. A
 * search that lists several products keeps its text; an unknown code is named in its refusal.
 */
export function useProductTaps(actions: Actions, catalog: CatalogDisplay, ticket: Ticket | null, onAdded: () => void) {
  const [dialog, setDialog] = useState<ProductDialog>(null);

  const addItem = async (item: OrderedItem) => {
    onAdded();
    return actions.run('session.addItem', { item });
  };

  const tap = (product: ProductView) => {
    const kind = tapKind(product);
    if (kind === 'SOLD_OUT') return actions.notify('bad', `${product.name} tükendi`);
    if (kind === 'QUANTITY') return setDialog({ kind, product });
    const item = kind === 'ADD' ? { productId: product.id, quantity: 1 } : itemWithDefaults(catalog, product);
    if (item) void addItem(item);
    else setDialog({ kind: 'OPTIONS', product });
  };

  const longPress = (product: ProductView) => {
    if (tapKind(product) === 'OPTIONS') setDialog({ kind: 'OPTIONS', product });
    else tap(product);
  };

  const scanQr = async (text: string) => {
    if (ticket && !awaitsCash(ticket) && ticket.lines.length > 0) {
      actions.notify('bad', QR_REFUSED);
      return;
    }
    await actions.quiet('session.release');
    const scanned = await actions.quiet('session.scan', { text });
    if (scanned.ok) {
      const number = scanned.check?.displayNumber ?? '';
      actions.notify('ok', scanned.mode === 'REBUILT' ? `Kiosk siparişi #${number} QR'dan kuruldu (hub'da bulunamadı)` : `Kiosk siparişi #${number}`);
    } else {
      actions.notify('bad', scanned.code === 'QR_EXPIRED' ? 'Fişin süresi dolmuş. Müşteri kioskta yeniden sipariş vermeli.' : scanned.message);
    }
  };

  /** A submitted search or scan; answers whether the field keeps its text (several matches). */
  const submit = async (typed: string): Promise<boolean> => {
    const text = typed.trim();
    if (text === '') return false;
    if (isCashQrText(text)) {
      await scanQr(text);
      return false;
    }
    const resolved = await actions.read('session.resolveCode', { text });
    const found = resolved.ok ? catalog.products.find((p) => p.id === resolved.productId) : undefined;
    if (resolved.ok && found && (resolved.labelAmountMinor !== null || resolved.quantityMilli !== null)) {
      await addItem({
        productId: found.id,
        quantity: 1,
        ...(resolved.quantityMilli !== null ? { quantityMilli: resolved.quantityMilli } : {}),
        ...(resolved.labelAmountMinor !== null ? { labelAmountMinor: resolved.labelAmountMinor } : {}),
      });
      return false;
    }
    if (found) {
      tap(found);
      return false;
    }
    const matches = searchProducts(catalog.products, text);
    if (matches.length === 1) {
      tap(matches[0]);
      return false;
    }
    if (matches.length > 1) {
      actions.notify('bad', `"${text}" için ${matches.length} ürün var; birine dokunun.`);
      return true;
    }
    actions.notify('bad', `Ürün bulunamadı: ${text}`);
    return false;
  };

  const addFromDialog = (item: OrderedItem) => {
    setDialog(null);
    void addItem(item);
  };

  return { dialog, closeDialog: () => setDialog(null), tap, longPress, submit, addFromDialog };
}
