import { useEffect, useMemo, useState } from 'react';
import type { OrderedItem } from '../common/api.gen';
import type { Actions } from './actions';
import type { CatalogDisplay, ProductView } from './catalogTypes';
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
  return (
    <div className="c-backdrop">
      <div className="c-dialog c-dialog-wide" role="dialog" aria-modal="true" aria-label={product.name}>
        <h2>{product.name}</h2>
        <div className="c-option-blocks">
          {blocks.map((block) => {
            const chosen = choices[block.key] ?? [];
            return (
              <fieldset key={block.key} className="c-option-block" style={{ marginLeft: `${block.depth * 1.5}rem` }}>
                <legend>
                  {block.under ? `${block.under.name} · ${block.group.name}` : block.group.name}
                  {groupRule(block.min, block.max)}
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
                      {option.isDefault && !option.linkedProductId && block.max > 1 && <small> içinde</small>}
                    </button>
                  );
                })}
              </fieldset>
            );
          })}
        </div>
        <NoteChips groups={noteGroups} note={note} max={NOTE_MAX} onChange={setNote} />
        <label className="c-field">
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
        {missing.length > 0 && <p className="c-alert">Seçin: {missing.join(', ')}</p>}
        <div className="c-dialog-actions">
          <button type="button" onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className="c-primary" disabled={missing.length > 0 || preview === null || preview === undefined} onClick={() => onAdd(item)}>
            Ekle{preview !== null && preview !== undefined ? ` · ${money(preview)}` : ''}
          </button>
        </div>
      </div>
    </div>
  );
}
