import { useEffect, useMemo, useState } from 'react';
import type { OrderedItem } from './api.gen';
import type { Actions } from './actions';
import type { CatalogDisplay, ProductView } from './catalogTypes';
import { Dialog } from './Dialog';
import { money } from './format';
import { NoteChips } from './NoteChips';
import { blocksOf, groupRule, initialChoices, missingGroups, tapOption, toSelections } from './optionChoice';

const NOTE_MAX = 120;

/** Option groups of a product (and of products its options link), notes and a quantity. */
export function OptionsDialog({
  actions,
  catalog,
  product,
  onAdd,
  onCancel,
}: {
  actions: Actions;
  catalog: CatalogDisplay;
  product: ProductView;
  onAdd: (item: OrderedItem) => void;
  onCancel: () => void;
}) {
  const [choices, setChoices] = useState(() => initialChoices(catalog, product));
  const [note, setNote] = useState('');
  const [quantity, setQuantity] = useState(1);
  const [preview, setPreview] = useState<number | null | undefined>(undefined);

  const blocks = blocksOf(catalog, product, choices);
  const missing = missingGroups(blocks, choices);
  const item = useMemo(
    () => ({
      productId: product.id,
      quantity,
      selections: toSelections(catalog, product, choices),
      ...(note.trim() !== '' ? { note: note.trim() } : {}),
    }),
    [catalog, product, choices, quantity, note],
  );

  useEffect(() => {
    let live = true;
    setPreview(undefined);
    void actions.read('session.preview', { item }).then((answer) => {
      if (live) setPreview(answer.ok ? answer.totalMinor : null);
    });
    return () => {
      live = false;
    };
  }, [actions, item]);

  const noteGroups = catalog.notes?.[product.id] ?? [];
  const ready = missing.length === 0 && preview !== null && preview !== undefined;
  const add = () => {
    if (ready) onAdd(item);
  };
  return (
    <Dialog
      label={product.name}
      title={product.name}
      wide
      onDismiss={onCancel}
      onConfirm={add}
      actions={
        <>
          {missing.length > 0 && <p className="c-alert c-missing">Seçin: {missing.join(', ')}</p>}
          <button type="button" onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className="c-primary" disabled={!ready} onClick={add}>
            Ekle{preview !== null && preview !== undefined ? ` · ${money(preview)}` : ''}
          </button>
        </>
      }
    >
      <div className="c-option-blocks">
        {blocks.map((block) => {
          const chosen = choices[block.key] ?? [];
          return (
            <fieldset key={block.key} className="c-option-block" style={{ marginLeft: `${block.depth * 1.5}rem` }}>
              <legend>
                {block.under ? `${block.under.name} · ${block.group.name}` : block.group.name}
                {groupRule(block.min, block.max, block.group.freeSelectCount ?? 0)}
              </legend>
              {block.group.options.map((option) => {
                const on = chosen.includes(option.id);
                const label = block.under && option.isDefault && !on ? `${option.name} yok` : option.name;
                return (
                  <button
                    key={option.id}
                    type="button"
                    className={on ? 'c-chip c-chip-on' : 'c-chip'}
                    aria-pressed={on}
                    onClick={() => setChoices((held) => tapOption(catalog, held, block, option))}
                  >
                    {label}
                    {(option.priceMinor ?? 0) > 0 && <small className="c-option-price"> +{money(option.priceMinor ?? 0)}</small>}
                    {option.isDefault && !option.linkedProductId && block.max > 1 && <small> içinde</small>}
                  </button>
                );
              })}
            </fieldset>
          );
        })}
      </div>
      <NoteChips groups={noteGroups} note={note} max={NOTE_MAX} onChange={setNote} />
      <div className="c-row">
        <label className="c-field c-grow">
          Not (mutfağa gider)
          <input value={note} maxLength={NOTE_MAX} onChange={(event) => setNote(event.target.value)} />
        </label>
        <div className="c-stepper" aria-label="Adet">
          <button type="button" aria-label="Azalt" disabled={quantity <= 1} onClick={() => setQuantity((q) => Math.max(1, q - 1))}>
            −
          </button>
          <output>{quantity}</output>
          <button type="button" aria-label="Arttır" disabled={quantity >= 99} onClick={() => setQuantity((q) => Math.min(99, q + 1))}>
            +
          </button>
        </div>
      </div>
    </Dialog>
  );
}
