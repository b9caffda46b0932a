import { useState } from 'react';
import type { CatalogDisplay, ProductView } from '../common/catalogTypes';
import { productsOf, tileTag, turkishLower } from '../common/catalogView';

/** The categories the core shows on this device, a search over every product name, and the products. */
export function MenuPanel({ catalog, onProduct }: { catalog: CatalogDisplay; onProduct: (product: ProductView) => void }) {
  const [categoryId, setCategoryId] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const category = catalog.categories.find((c) => c.id === categoryId) ?? catalog.categories[0];
  const wanted = turkishLower(search.trim());
  const products = wanted === '' ? productsOf(catalog, category) : catalog.products.filter((p) => turkishLower(p.name).includes(wanted));
  return (
    <div className="w-menu">
      <input className="w-search" type="search" placeholder="Ürün ara…" aria-label="Ürün ara" value={search} onChange={(e) => setSearch(e.target.value)} />
      {wanted === '' && (
        <div className="w-chips" role="tablist" aria-label="Kategoriler">
          {catalog.categories.map((c) => (
            <button
              key={c.id}
              type="button"
              role="tab"
              aria-selected={c.id === category?.id}
              className={c.id === category?.id ? 'c-chip c-chip-on' : 'c-chip'}
              onClick={() => setCategoryId(c.id)}
            >
              {c.name}
            </button>
          ))}
        </div>
      )}
      {products.length === 0 && <p className="w-muted">Ürün yok.</p>}
      <ul className="w-products">
        {products.map((product) => {
          const tag = tileTag(product);
          return (
            <li key={product.id}>
              <button type="button" className="w-product" disabled={!product.orderable} onClick={() => onProduct(product)}>
                <span className="w-grow">{product.name}</span>
                {tag && <small className="w-tag">{tag}</small>}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
