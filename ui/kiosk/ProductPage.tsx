import { useEffect, useState } from 'react';
import type { MenuProduct } from '../common/api.gen';
import { kioskMoney } from './guestInput';
import { useKiosk } from './KioskContext';
import { OptionBlock } from './OptionBlock';
import { Picture } from './Picture';
import { blocksOf, defaultPicks, type Picks, selectionsOf } from './productChoice';

const ALLERGENS: Record<string, string> = {
  GLUTEN: 'Gluten',
  MILK: 'Süt',
  SESAME: 'Susam',
  EGG: 'Yumurta',
  SOY: 'Soya',
  NUTS: 'Kuruyemiş',
  FISH: 'Balık',
};
const MAX_QUANTITY = 20;

type Pricing = { ok: true; totalMinor: number } | { ok: false; message: string; code?: string | null } | null;

/** One product with its options, priced live by the session, added to or updated in the cart. */
export function ProductPage({ productId, editKey }: { productId: string; editKey?: string }) {
  const kiosk = useKiosk();
  const { menu, t, api, go, cart, entries } = kiosk;
  const product = menu.products[productId];
  const editing = editKey ? cart.items.find((entry) => entry.key === editKey) : undefined;
  const [picks, setPicks] = useState<Picks>(() => (editKey && entries[editKey] ? entries[editKey].picks : product ? defaultPicks(menu, product) : {}));
  const [quantity, setQuantity] = useState(editing?.quantity ?? 1);
  const [note, setNote] = useState(editKey ? (entries[editKey]?.note ?? '') : '');
  const [pricing, setPricing] = useState<Pricing>(null);

  const item = product
    ? { productId, quantity, selections: selectionsOf(menu, product, picks), ...(note ? { note } : {}) }
    : null;
  const itemText = JSON.stringify(item);

  useEffect(() => {
    if (!item) return undefined;
    let current = true;
    void api.call('kiosk.priceItem', { item }).then((priced) => {
      if (!current) return;
      if (priced.ok) setPricing({ ok: true, totalMinor: priced.totalMinor ?? 0 });
      else setPricing({ ok: false, message: priced.message ?? '', code: priced.code });
    });
    return () => {
      current = false;
    };
    // Priced again only when the item's content changed, not on every render.
  }, [api, itemText]);

  if (!product || !item) return null;
  const back = () => go(editKey ? { name: 'cart' } : { name: 'menu' });
  const save = async () => {
    const answer = editKey ? await api.call('kiosk.replace', { key: editKey, item }) : await api.call('kiosk.add', { item });
    if (!answer.ok || !answer.cart) {
      setPricing({ ok: false, message: answer.message ?? '' });
      return;
    }
    const before = new Set(cart.items.map((entry) => entry.key));
    const key = editKey ?? answer.cart.items.find((entry) => !before.has(entry.key))?.key;
    if (key) kiosk.setEntry(key, { picks, note });
    kiosk.setCart(answer.cart);
    back();
  };

  return (
    <div className="k-page k-product">
      <div className="k-topbar">
        <button type="button" className="k-ghost" onClick={back}>
          <span className="k-flip">←</span> {t('common.backToMenu')}
        </button>
      </div>
      <div className="k-product-scroll">
        <ProductHead product={product} />
        {blocksOf(menu, product, picks).map((block) => (
          <OptionBlock key={block.key} block={block} picks={picks} onChange={setPicks} />
        ))}
        {product.notes.map((group) => (
          <section key={group.id} className="k-notes">
            <h3>{group.name}</h3>
            <div className="k-chips">
              {group.notes.map((chip) => {
                const parts = note ? note.split(', ') : [];
                const on = parts.includes(chip);
                const toggled = on ? parts.filter((p) => p !== chip) : [...(group.multiple ? parts : parts.filter((p) => !group.notes.includes(p))), chip];
                return (
                  <button type="button" key={chip} className={`k-chip${on ? ' k-selected' : ''}`} aria-pressed={on} onClick={() => setNote(toggled.join(', ').slice(0, 120))}>
                    {chip}
                  </button>
                );
              })}
            </div>
          </section>
        ))}
      </div>
      <div className="k-product-foot">
        {pricing && !pricing.ok && <p className="k-price-problem" role="alert">{problemText(pricing, t)}</p>}
        <div className="k-foot-row">
          <div className="k-stepper" role="group" aria-label="Adet">
            <button type="button" aria-label="−" disabled={quantity <= 1} onClick={() => setQuantity((q) => Math.max(1, q - 1))}>
              −
            </button>
            <span>{quantity}</span>
            <button type="button" aria-label="+" disabled={quantity >= MAX_QUANTITY} onClick={() => setQuantity((q) => Math.min(MAX_QUANTITY, q + 1))}>
              +
            </button>
          </div>
          <button type="button" className="k-primary k-add" disabled={!pricing?.ok} onClick={() => void save()}>
            {t(editKey ? 'product.update' : 'product.add')}
            {pricing?.ok && <span className="k-add-price">{kioskMoney(pricing.totalMinor)}</span>}
          </button>
        </div>
      </div>
    </div>
  );
}

/** A missing required choice names its group (the message before its first ":"); other refusals show as they are. */
function problemText(pricing: { message: string; code?: string | null }, t: ReturnType<typeof useKiosk>['t']): string {
  const colon = pricing.message.indexOf(':');
  if (pricing.code === 'GROUP_MIN' && colon > 0) return t('product.chooseFor', { group: pricing.message.slice(0, colon) });
  return pricing.message;
}

function ProductHead({ product }: { product: MenuProduct }) {
  const { t } = useKiosk();
  return (
    <header className="k-product-head">
      <Picture path={product.imageUrl} name={product.name} className="k-product-picture" />
      <h1>{product.name}</h1>
      {product.priceMinor !== null && <p className="k-product-price">{kioskMoney(product.priceMinor)}</p>}
      {product.description && <p className="k-sub">{product.description}</p>}
      {product.caloriesKcal !== null && <p className="k-meta">{product.caloriesKcal} kcal</p>}
      {product.allergens.length > 0 && (
        <p className="k-meta">
          {t('product.allergens')} {product.allergens.map((code) => ALLERGENS[code] ?? code).join(' · ')}
        </p>
      )}
    </header>
  );
}
