import type { MenuOption } from '../common/api.gen';
import { kioskMoney } from './guestInput';
import { useKiosk } from './KioskContext';
import { canAdd, step, toggle, type Block, type Picks } from './productChoice';

/** One option group: toggles for ingredients, steppers for quantities, or choices. */
export function OptionBlock({ block, picks, onChange }: { block: Block; picks: Picks; onChange: (picks: Picks) => void }) {
  const { t, menu } = useKiosk();
  const chosen = picks[block.key] ?? {};
  const title = block.under ? `${block.under.name} · ${block.group.name}` : block.group.name;
  const extra = (option: MenuOption) => (option.priceMinor > 0 ? `+${kioskMoney(option.priceMinor)}` : t('product.noExtraCost'));

  return (
    <section className={`k-group${block.under ? ' k-group-nested' : ''}`} aria-label={title}>
      <header>
        <h3>{title}</h3>
        <span className={`k-group-badge${block.min >= 1 ? ' k-required' : ''}`}>
          {block.min >= 1 ? t('product.required') : t('product.optional', { n: block.max })}
        </span>
        {block.group.freeSelectCount > 0 && <span className="k-group-free">{t('product.freeCount', { n: block.group.freeSelectCount })}</span>}
      </header>
      <div className="k-options">
        {block.group.options.map((option) => {
          const quantity = chosen[option.id] ?? 0;
          if (block.kind === 'QUANTITY') {
            return (
              <div key={option.id} className={`k-option${quantity > 0 ? ' k-selected' : ''}`}>
                <span className="k-option-name">{option.name}</span>
                <span className="k-option-price">{extra(option)}</span>
                <div className="k-stepper k-stepper-small">
                  <button type="button" aria-label={`${option.name} −`} disabled={quantity === 0} onClick={() => onChange(step(picks, block, option, -1))}>
                    −
                  </button>
                  <span>{quantity}</span>
                  <button type="button" aria-label={`${option.name} +`} disabled={!canAdd(picks, block, option)} onClick={() => onChange(step(picks, block, option, 1))}>
                    +
                  </button>
                </div>
              </div>
            );
          }
          const label = block.kind === 'INGREDIENT' && quantity === 0 ? (option.removeName ?? option.name) : option.name;
          return (
            <button
              type="button"
              key={option.id}
              className={`k-option${quantity > 0 ? ' k-selected' : ''}`}
              aria-pressed={quantity > 0}
              disabled={!option.orderable}
              onClick={() => onChange(toggle(menu, picks, block, option))}
            >
              <span className="k-option-name">{label}</span>
              <span className="k-option-price">{option.orderable ? extra(option) : t('menu.soldOut')}</span>
            </button>
          );
        })}
      </div>
    </section>
  );
}
