import { useRef, useState } from 'react';
import { useScanFocus } from '../common/scanFocus';
import type { Actions } from '../common/actions';
import type { CatalogDisplay } from '../common/catalogTypes';
import { productsOf, searchProducts, shownCategories } from '../common/catalogView';
import { OptionsDialog } from '../common/OptionsDialog';
import { ProductGrid } from './ProductGrid';
import { QuantityDialog } from '../common/QuantityDialog';
import type { Ticket } from './ticketTypes';
import { useProductTaps } from './useProductTaps';
import { TOP_PAGE } from './useSaleGrid';

export interface GridPage {
  page: string | null;
  setPage: (page: string) => void;
  topIds: string[];
}

/**
 * Categories (after the quick page of the products sold most), search and the product tiles; a
 * tap or a scanned code puts products on the check. Scans always reach the search field.
 */
export function ProductSide({
  actions,
  catalog,
  hiddenCategories,
  ticket,
  grid,
  onAdded,
}: {
  actions: Actions;
  catalog: CatalogDisplay;
  hiddenCategories: readonly string[];
  ticket: Ticket | null;
  grid: GridPage;
  onAdded: () => void;
}) {
  const categories = shownCategories(catalog.categories, hiddenCategories);
  const [search, setSearch] = useState('');
  const field = useRef<HTMLInputElement>(null);
  const taps = useProductTaps(actions, catalog, ticket, onAdded);
  const top = grid.topIds.flatMap((id) => catalog.products.filter((product) => product.id === id));

  const submit = async (text: string) => {
    setSearch('');
    if (!(await taps.submit(text))) return;
    // The matches stay listed; the next scan replaces the text instead of adding to it.
    setSearch(text);
    requestAnimationFrame(() => field.current?.select());
  };
  useScanFocus(field, taps.dialog === null, (key) => {
    if (key === 'Enter') void submit(field.current?.value ?? search);
    else setSearch((held) => held + key);
  });

  const page = grid.page ?? (top.length > 0 ? TOP_PAGE : (categories[0]?.id ?? ''));
  const category = categories.find((c) => c.id === page) ?? categories[0];
  const searching = search.trim() !== '';
  const listed = searching ? searchProducts(catalog.products, search) : page === TOP_PAGE && top.length > 0 ? top : productsOf(catalog, category);
  const shownPage = page === TOP_PAGE && top.length > 0 ? TOP_PAGE : category?.id;

  const weighing = taps.dialog?.kind === 'QUANTITY' ? taps.dialog.product : null;
  return (
    <section className="c-products">
      <form
        className="c-search"
        onSubmit={(event) => {
          event.preventDefault();
          void submit(search);
        }}
      >
        <input
          ref={field}
          type="search"
          value={search}
          aria-label="Ürün ara"
          placeholder="Ürün ara, barkod ya da kiosk QR'ı okut"
          onChange={(event) => setSearch(event.target.value)}
        />
      </form>
      {!searching && (
        <nav className="c-categories" aria-label="Kategoriler">
          {top.length > 0 && (
            <button type="button" className={shownPage === TOP_PAGE ? 'c-chip c-chip-on' : 'c-chip'} onClick={() => grid.setPage(TOP_PAGE)}>
              Çok satanlar
            </button>
          )}
          {categories.map((c) => (
            <button key={c.id} type="button" className={c.id === shownPage ? 'c-chip c-chip-on' : 'c-chip'} onClick={() => grid.setPage(c.id)}>
              {c.name}
            </button>
          ))}
        </nav>
      )}
      <ProductGrid
        products={listed}
        empty={searching ? 'Eşleşen ürün yok.' : 'Bu kategoride ürün yok.'}
        onTap={taps.tap}
        onLong={taps.longPress}
      />
      {weighing && (
        <QuantityDialog
          product={weighing}
          onAdd={(quantityMilli) => taps.addFromDialog({ productId: weighing.id, quantity: 1, quantityMilli })}
          onCancel={taps.closeDialog}
        />
      )}
      {taps.dialog?.kind === 'OPTIONS' && (
        <OptionsDialog actions={actions} catalog={catalog} product={taps.dialog.product} onAdd={taps.addFromDialog} onCancel={taps.closeDialog} />
      )}
    </section>
  );
}
