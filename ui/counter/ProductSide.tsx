import { useState } from 'react';
import type { OrderedItem } from '../common/api.gen';
import type { Actions } from './actions';
import type { CatalogDisplay, ProductView } from './catalogTypes';
import { isCashQrText, productsOf, searchProducts, shownCategories, tapKind, tileTag } from './catalogView';
import { money } from './format';
import { OptionsDialog } from './OptionsDialog';
import { QuantityDialog } from './QuantityDialog';
import type { Ticket } from './ticketTypes';

const QR_REFUSED =
  'Elde açık bir adisyon var. Önce onu ödeyin ya da "Beklet" / "Kapat" ile kenara alın, sonra QR\'ı okutun.';

/** A current kiosk order that waits for cash at the counter. */
export function awaitsCash(ticket: Ticket | null): boolean {
  return ticket !== null && ticket.check.status === 'AWAITING_CASH_PAYMENT';
}

/** Categories, search and the product tiles; a tap or a scanned code puts products on the check. */
export function ProductSide({
  actions,
  catalog,
  hiddenCategories,
  ticket,
}: {
  actions: Actions;
  catalog: CatalogDisplay;
  hiddenCategories: readonly string[];
  ticket: Ticket | null;
}) {
  const categories = shownCategories(catalog.categories, hiddenCategories);
  const [categoryId, setCategoryId] = useState(categories[0]?.id ?? '');
  const [search, setSearch] = useState('');
  const [dialog, setDialog] = useState<{ kind: 'QUANTITY' | 'OPTIONS'; product: ProductView } | null>(null);

  const category = categories.find((c) => c.id === categoryId) ?? categories[0];
  const listed = search.trim() !== '' ? searchProducts(catalog.products, search) : productsOf(catalog, category);

  const addItem = (item: OrderedItem) => actions.run('session.addItem', { item });

  const tap = (product: ProductView) => {
    switch (tapKind(product)) {
      case 'SOLD_OUT':
        actions.notify('bad', `${product.name} tükendi`);
        return;
      case 'QUANTITY':
      case 'OPTIONS':
        setDialog({ kind: tapKind(product) as 'QUANTITY' | 'OPTIONS', product });
        return;
      case 'ADD':
        void addItem({ productId: product.id, quantity: 1 });
    }
  };

  const scanQr = async (text: string) => {
    if (ticket && !awaitsCash(ticket) && ticket.lines.length > 0) {
      actions.notify('bad', QR_REFUSED);
      return;
    }
    await actions.quiet('session.release');
    const scanned = await actions.quiet('session.scan', { text });
    if (scanned.ok) {
      const number = scanned.check?.displayNumber;
      actions.notify('ok', scanned.mode === 'REBUILT' ? `Kiosk siparişi #${number} QR'dan kuruldu (hub'da bulunamadı)` : `Kiosk siparişi #${number}`);
    } else {
      actions.notify('bad', scanned.code === 'QR_EXPIRED' ? 'Fişin süresi dolmuş. Müşteri kioskta yeniden sipariş vermeli.' : scanned.message);
    }
  };

  const submit = async () => {
    const text = search.trim();
    if (text === '') return;
    setSearch('');
    if (isCashQrText(text)) return scanQr(text);
    const resolved = await actions.read(
      'session.resolveCode',
      { text },
    );
    const found = resolved.ok ? catalog.products.find((p) => p.id === resolved.productId) : undefined;
    if (resolved.ok && found && (resolved.labelAmountMinor !== null || resolved.quantityMilli !== null)) {
      await addItem({
        productId: found.id,
        quantity: 1,
        ...(resolved.quantityMilli !== null ? { quantityMilli: resolved.quantityMilli } : {}),
        ...(resolved.labelAmountMinor !== null ? { labelAmountMinor: resolved.labelAmountMinor } : {}),
      });
    } else if (found) {
      tap(found);
    } else {
      const matches = searchProducts(catalog.products, text);
      if (matches.length === 1) tap(matches[0]);
      else actions.notify('bad', resolved.ok ? 'Ürün bulunamadı.' : resolved.message);
    }
  };

  return (
    <section className="c-products">
      <form
        className="c-search"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <input
          type="search"
          value={search}
          aria-label="Ürün ara"
          placeholder="Ürün ara, barkod ya da kiosk QR'ı okut"
          onChange={(event) => setSearch(event.target.value)}
        />
      </form>
      {search.trim() === '' && (
        <nav className="c-categories" aria-label="Kategoriler">
          {categories.map((c) => (
            <button key={c.id} type="button" className={c.id === category?.id ? 'c-chip c-chip-on' : 'c-chip'} onClick={() => setCategoryId(c.id)}>
              {c.name}
            </button>
          ))}
        </nav>
      )}
      <div className="c-grid">
        {listed.map((product) => (
          <button key={product.id} type="button" className="c-tile" disabled={!product.orderable} onClick={() => tap(product)} aria-label={product.name}>
            <span className="c-tile-name">{product.name}</span>
            <span className="c-tile-price">
              {product.priceMinor === null ? '—' : money(product.priceMinor)}
              {product.soldBy === 'WEIGHT' ? ' /kg' : ''}
            </span>
            {tileTag(product) && <span className="c-tile-tag">{tileTag(product)}</span>}
          </button>
        ))}
        {listed.length === 0 && <p className="c-muted">{search.trim() !== '' ? 'Eşleşen ürün yok.' : 'Bu kategoride ürün yok.'}</p>}
      </div>
      {dialog?.kind === 'QUANTITY' && (
        <QuantityDialog
          product={dialog.product}
          onAdd={(quantityMilli) => {
            setDialog(null);
            void addItem({ productId: dialog.product.id, quantity: 1, quantityMilli });
          }}
          onCancel={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'OPTIONS' && (
        <OptionsDialog
          actions={actions}
          catalog={catalog}
          product={dialog.product}
          onAdd={(item) => {
            setDialog(null);
            void addItem(item);
          }}
          onCancel={() => setDialog(null)}
        />
      )}
    </section>
  );
}
