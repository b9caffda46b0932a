import { useState } from 'react';
import type { ProductView } from './catalogTypes';
import { Dialog } from './Dialog';
import { parseQuantityMilli } from './format';

/** A weight in kg or a count for products sold that way. */
export function QuantityDialog({
  product,
  onAdd,
  onCancel,
}: {
  product: ProductView;
  onAdd: (quantityMilli: number) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState('');
  const label = product.soldBy === 'WEIGHT' ? 'Ağırlık (kg)' : 'Adet';
  const quantityMilli = parseQuantityMilli(text, product.soldBy === 'COUNT');
  const add = () => {
    if (quantityMilli !== null) onAdd(quantityMilli);
  };
  return (
    <Dialog
      label={product.name}
      title={product.name}
      onDismiss={onCancel}
      onConfirm={add}
      actions={
        <>
          <button type="button" onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className="c-primary" disabled={quantityMilli === null} onClick={add}>
            Ekle
          </button>
        </>
      }
    >
      <label className="c-field">
        {label}
        <input inputMode="decimal" autoFocus value={text} onChange={(event) => setText(event.target.value)} />
      </label>
      <p className="c-muted">Terazi etiketini okutursanız ağırlık etiketten alınır.</p>
    </Dialog>
  );
}
