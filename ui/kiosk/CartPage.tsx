import { useEffect, useState } from 'react';
import type { CartEntry, MenuProduct } from '../common/api.gen';
import { kioskMoney } from './guestInput';
import { useKiosk } from './KioskContext';
import { Picture } from './Picture';
import { defaultPicks, optionSummary } from './productChoice';
import { TopBar } from './TopBar';

/** The basket: entries, earned gifts, suggestions and the totals. */
export function CartPage() {
  const { t, cart, go, restart, api, menu } = useKiosk();
  const [upsellIds, setUpsellIds] = useState<string[]>([]);
  const cartKey = cart.items.map((entry) => entry.productId).join(',');

  useEffect(() => {
    let current = true;
    void api.call('kiosk.upsells', { count: 3 }).then((answer) => current && answer.ok && setUpsellIds(answer.productIds));
    return () => {
      current = false;
    };
  }, [api, cartKey]);

  const upsells = upsellIds.map((id) => menu.products[id]).filter((p): p is MenuProduct => Boolean(p && p.orderable));
  return (
    <div className="k-page k-cart">
      <TopBar />
      <h1>{t('cart.title')}</h1>
      <div className="k-cart-scroll">
        {cart.items.length === 0 && <p className="k-empty">{t('cart.empty')}</p>}
        {cart.items.map((entry) => (
          <CartRow key={entry.key} entry={entry} />
        ))}
        {cart.pendingRewards.map((reward) => (
          <section key={reward.campaignId} className="k-reward">
            <p>
              🎁 {t('cart.reward')} <strong>{reward.campaignName}</strong>
            </p>
            <div className="k-upsells">
              {reward.productIds.map((id) => menu.products[id]).filter(Boolean).map((product) => (
                <SuggestedProduct key={product.id} product={product} />
              ))}
            </div>
          </section>
        ))}
        {upsells.length > 0 && (
          <section className="k-upsell-section">
            <h2>{t('cart.upsell')}</h2>
            <div className="k-upsells">
              {upsells.map((product) => (
                <SuggestedProduct key={product.id} product={product} />
              ))}
            </div>
          </section>
        )}
      </div>
      <CartSummary />
      <div className="k-cart-actions">
        <button type="button" className="k-secondary" onClick={restart}>
          {t('common.cancelOrder')}
        </button>
        <button type="button" className="k-secondary" onClick={() => go({ name: 'menu' })}>
          {t('cart.addMore')}
        </button>
        <button type="button" className="k-primary" disabled={cart.itemCount === 0} onClick={() => go({ name: 'payment' })}>
          {t('cart.checkout')} <span className="k-flip">→</span>
        </button>
      </div>
    </div>
  );
}

function CartRow({ entry }: { entry: CartEntry }) {
  const { t, menu, entries, go, api, setCart, setEntry } = useKiosk();
  const product = menu.products[entry.productId];
  if (!product) return null;
  const choice = entries[entry.key];
  const summary = optionSummary(menu, product, choice?.picks ?? defaultPicks(menu, product));
  const setQuantity = async (quantity: number) => {
    const answer = await api.call('kiosk.setQuantity', { key: entry.key, quantity });
    if (answer.ok) setCart(answer.cart);
    if (quantity <= 0) setEntry(entry.key, null);
  };
  return (
    <div className="k-cart-row">
      <Picture path={product.imageUrl} name={product.name} className="k-cart-picture" />
      <div className="k-cart-text">
        <strong>{product.name}</strong>
        {summary && <span className="k-summary">{summary}</span>}
        {product.groups.length > 0 && (
          <button type="button" className="k-link-button" onClick={() => go({ name: 'product', productId: product.id, editKey: entry.key })}>
            {t('cart.edit')}
          </button>
        )}
      </div>
      <div className="k-cart-side">
        <strong>{kioskMoney(entry.unitTotalMinor * entry.quantity)}</strong>
        <div className="k-stepper k-stepper-small" role="group" aria-label={product.name}>
          <button type="button" aria-label={`${product.name} −`} onClick={() => void setQuantity(entry.quantity - 1)}>
            −
          </button>
          <span>{entry.quantity}</span>
          <button type="button" aria-label={`${product.name} +`} disabled={entry.quantity >= 20} onClick={() => void setQuantity(entry.quantity + 1)}>
            +
          </button>
        </div>
      </div>
    </div>
  );
}

/** A suggested or gifted product: added at once when it has no options, else opened. */
function SuggestedProduct({ product }: { product: MenuProduct }) {
  const { t, api, go, setCart } = useKiosk();
  const add = async () => {
    if (product.groups.length > 0) return go({ name: 'product', productId: product.id });
    const answer = await api.call('kiosk.add', { item: { productId: product.id, quantity: 1 } });
    if (answer.ok && answer.cart) setCart(answer.cart);
  };
  return (
    <div className="k-upsell">
      <Picture path={product.imageUrl} name={product.name} className="k-upsell-picture" />
      <span className="k-card-name">{product.name}</span>
      {product.priceMinor !== null && <span>{kioskMoney(product.priceMinor)}</span>}
      <button type="button" className="k-secondary" onClick={() => void add()}>
        {t('cart.addUpsell')}
      </button>
    </div>
  );
}

function CartSummary() {
  const { t, cart } = useKiosk();
  return (
    <div className="k-summary-box">
      <div className="k-summary-line">
        <span>{t('cart.items', { n: cart.itemCount })}</span>
      </div>
      {cart.discountMinor > 0 && (
        <>
          <div className="k-summary-line">
            <span>{t('cart.subtotal')}</span>
            <span>{kioskMoney(cart.totalMinor)}</span>
          </div>
          {cart.promotions.map((promotion, index) => (
            <div key={`${promotion.campaignId}-${index}`} className="k-summary-line k-discount">
              <span>{promotion.campaignName}</span>
              <span>−{kioskMoney(promotion.amountMinor)}</span>
            </div>
          ))}
        </>
      )}
      <div className="k-summary-line k-total">
        <span>{t('cart.total')}</span>
        <strong>{kioskMoney(cart.payableMinor)}</strong>
      </div>
      <p className="k-tax">{t('common.taxIncluded')}</p>
    </div>
  );
}
