import { useLongPress } from '../common/longPress';
import type { ProductView } from '../common/catalogTypes';
import { tileTag } from '../common/catalogView';
import { money } from '../common/format';

/** One product: a tap adds it (or asks what it needs), a long press opens its options. */
function Tile({ product, onTap, onLong }: { product: ProductView; onTap: () => void; onLong: () => void }) {
  const press = useLongPress(onTap, onLong);
  const tag = tileTag(product);
  return (
    <button type="button" className="c-tile" disabled={!product.orderable} aria-label={product.name} {...press}>
      <span className="c-tile-name">{product.name}</span>
      <span className="c-tile-price">
        {product.priceMinor === null ? '—' : money(product.priceMinor)}
        {product.soldBy === 'WEIGHT' ? ' /kg' : ''}
      </span>
      {tag && <span className="c-tile-tag">{tag}</span>}
    </button>
  );
}

export function ProductGrid({
  products,
  empty,
  onTap,
  onLong,
}: {
  products: ProductView[];
  empty: string;
  onTap: (product: ProductView) => void;
  onLong: (product: ProductView) => void;
}) {
  return (
    <div className="c-grid">
      {products.map((product) => (
        <Tile key={product.id} product={product} onTap={() => onTap(product)} onLong={() => onLong(product)} />
      ))}
      {products.length === 0 && <p className="c-muted">{empty}</p>}
    </div>
  );
}
