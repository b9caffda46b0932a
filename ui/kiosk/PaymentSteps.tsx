import { typeName, typeTent } from './guestInput';
import { useKiosk } from './KioskContext';
import { DIGIT_PAD, Keys, LETTER_ROWS } from './Keys';

type Mode = 'OFF' | 'OPTIONAL' | 'REQUIRED';

function StepButtons({ mode, empty, onNext, onSkip }: { mode: Mode; empty: boolean; onNext: () => void; onSkip: () => void }) {
  const { t } = useKiosk();
  return (
    <div className="k-step-actions">
      {mode === 'OPTIONAL' && (
        <button type="button" className="k-secondary" onClick={onSkip}>
          {t('pay.skip')}
        </button>
      )}
      <button type="button" className="k-primary" disabled={empty && mode === 'REQUIRED'} onClick={onNext}>
        {t('pay.next')} <span className="k-flip">→</span>
      </button>
    </div>
  );
}

/** The table stand's number on a keypad: three digits at most, no leading zero. */
export function TentStep({ mode, value, onChange, onNext, onSkip }: { mode: Mode; value: string; onChange: (v: string) => void; onNext: () => void; onSkip: () => void }) {
  const { t } = useKiosk();
  return (
    <section className="k-step">
      <h2>
        {t('pay.tent')} {mode !== 'REQUIRED' && <span className="k-muted">{t('pay.nameOptional')}</span>}
      </h2>
      <p className="k-sub">{t('pay.tentHint')}</p>
      <div className="k-stand" aria-label={t('pay.tent')} data-testid="tent-number">
        {value || '—'}
      </div>
      <Keys rows={DIGIT_PAD} onKey={(key) => onChange(typeTent(value, key))} className="k-pad" />
      <StepButtons mode={mode} empty={value === ''} onNext={onNext} onSkip={onSkip} />
    </section>
  );
}

/** The pick-up name on a Turkish keyboard. */
export function NameStep({ mode, value, onChange, onNext, onSkip }: { mode: Mode; value: string; onChange: (v: string) => void; onNext: () => void; onSkip: () => void }) {
  const { t } = useKiosk();
  return (
    <section className="k-step">
      <h2>
        {t('pay.name')} {mode !== 'REQUIRED' && <span className="k-muted">{t('pay.nameOptional')}</span>}
      </h2>
      <p className="k-sub">{t('pay.nameHint')}</p>
      <input className="k-field" readOnly value={value} placeholder={t('pay.namePlaceholder')} aria-label={t('pay.name')} />
      <Keys rows={[...LETTER_ROWS, [' ', '⌫']]} onKey={(key) => onChange(typeName(value, key))} />
      <StepButtons mode={mode} empty={value.trim() === ''} onNext={onNext} onSkip={onSkip} />
    </section>
  );
}
