import { useKiosk } from './KioskContext';

/** Restart, the service pill and the language pill (cycling through the kiosk's languages). */
export function TopBar() {
  const { t, restart, go, order, language, appearance, setLanguage } = useKiosk();
  const languages = appearance.languages;
  const next = languages[(languages.indexOf(language) + 1) % languages.length];
  return (
    <div className="k-topbar">
      <button type="button" className="k-ghost" onClick={restart}>
        {t('common.restart')}
      </button>
      <div className="k-pills">
        <button type="button" className="k-pill" onClick={() => go({ name: 'service' })}>
          {t(order.serviceType === 'DINE_IN' ? 'service.dineInShort' : 'service.takeawayShort')}
        </button>
        {languages.length > 1 ? (
          <button type="button" className="k-pill" aria-label={`Dil: ${language.toUpperCase()}`} onClick={() => setLanguage(next)}>
            {language.toUpperCase()}
          </button>
        ) : (
          <span className="k-pill k-pill-static">{language.toUpperCase()}</span>
        )}
      </div>
    </div>
  );
}
