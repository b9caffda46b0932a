import { useKiosk } from './KioskContext';

/** "Are you still there?" with the whole seconds left before the kiosk starts over. */
export function IdlePrompt({ secondsLeft, onContinue, onRestart }: { secondsLeft: number; onContinue: () => void; onRestart: () => void }) {
  const { t } = useKiosk();
  return (
    <div className="k-overlay" role="alertdialog" aria-labelledby="k-idle-title">
      <div className="k-dialog">
        <h2 id="k-idle-title">{t('idle.title')}</h2>
        <p>{t('idle.body', { n: secondsLeft })}</p>
        <div className="k-dialog-actions">
          <button type="button" className="k-secondary" onClick={onRestart}>
            {t('common.restart')}
          </button>
          <button type="button" className="k-primary" onClick={onContinue}>
            {t('idle.continue')}
          </button>
        </div>
      </div>
    </div>
  );
}
