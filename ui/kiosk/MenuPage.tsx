import { useState } from 'react';
import type { MenuProduct } from '../common/api.gen';
import { kioskMoney } from './guestInput';
import { useKiosk } from './KioskContext';
import { Picture } from './Picture';
import { TopBar } from './TopBar';

/** Categories on the rail, the chosen one's products, and the basket bar. */
export function MenuPage({ categoryId }: { categoryId?: string }) {
  const { menu, t } = useKiosk();
  const categories = menu.categories;
  const [chosenId, setChosenId] = useState(categoryId ?? categories[0]?.id);
  const chosen = categories.find((category) => category.id === chosenId) ?? categories[0];

  return (
    <div className="k-page k-menu">
      <TopBar />
      <div className="k-menu-body">
        <nav className="k-rail" aria-label="Kategoriler">
          {categories.map((category) => (
            <button
              type="button"
              key={category.id}
              className={`k-rail-item${category.id === chosen?.id ? ' k-selected' : ''}`}
              aria-pressed={category.id === chosen?.id}
              onClick={() => setChosenId(category.id)}
            >
              <Picture path={null} name={category.name} className="k-rail-picture" />
              <span>{category.name}</span>
            </button>
          ))}
        </nav>
        <main className="k-products">
          {chosen && (
            <>
              <h2>{chosen.name}</h2>
              <p className="k-tax">{t('common.taxIncluded')}</p>
              <div className="k-grid">
                {chosen.productIds.map((id) => menu.products[id]).filter(Boolean).map((product) => (
                  <ProductCard key={product.id} product={product} />
                ))}
              </div>
            </>
          )}
        </main>
      </div>
      <BasketBar />
    </div>
  );
}

function ProductCard({ product }: { product: MenuProduct }) {
  const { t, go } = useKiosk();
  const soldOut = !product.orderable;
  return (
    <button
      type="button"
      className={`k-card${soldOut ? ' k-sold-out' : ''}`}
      disabled={soldOut}
      aria-label={soldOut ? `${product.name} — ${t('menu.soldOut')}` : product.name}
      onClick={() => go({ name: 'product', productId: product.id })}
    >
      <Picture path={product.imageUrl} name={product.name} className="k-card-picture" />
      {soldOut ? (
        <span className="k-badge k-badge-out">{t('menu.soldOut')}</span>
      ) : (
        product.tag && (
          <span className="k-badge" style={{ background: product.tag.color }}>
            {product.tag.name}
          </span>
        )
      )}
      <span className="k-card-name">{product.name}</span>
      {product.description && <span className="k-card-description">{product.description}</span>}
      {product.priceMinor !== null && <span className="k-card-price">{kioskMoney(product.priceMinor)}</span>}
    </button>
  );
}

function BasketBar() {
  const { t, cart, go } = useKiosk();
  return (
    <button type="button" className="k-basket-bar" disabled={cart.itemCount === 0} onClick={() => go({ name: 'cart' })}>
      <span className="k-count" aria-label={`${cart.itemCount}`}>
        {cart.itemCount}
      </span>
      <span>{t('menu.cart')}</span>
      <strong>{kioskMoney(cart.payableMinor)}</strong>
      <span className="k-basket-go">
        {t('menu.viewCart')} <span className="k-flip">→</span>
      </span>
    </button>
  );
}
