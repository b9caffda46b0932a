import { useEffect, useMemo, useState } from 'react';
import { tapCounter } from './frame';
import { useKiosk } from './KioskContext';
import { LANGUAGE_NAMES, text, type Language } from './texts';

/** The welcome page: the store's pictures, the welcome texts, languages and accessible mode. */
export function AttractPage() {
  const kiosk = useKiosk();
  const { appearance, language, t, go, setLanguage, setAccessible, picture } = kiosk;
  const [slide, setSlide] = useState(0);
  const staffTap = useMemo(() => tapCounter(), []);

  useEffect(() => {
    if (appearance.slides.length < 2) return undefined;
    const timer = setInterval(() => setSlide((n) => (n + 1) % appearance.slides.length), appearance.slideSeconds * 1000);
    return () => clearInterval(timer);
  }, [appearance.slides.length, appearance.slideSeconds]);

  const turkish = language === 'tr';
  const title = turkish ? (appearance.welcome?.title ?? text('tr', 'attract.welcome')) : t('attract.welcome');
  const subtitle = turkish ? (appearance.welcome?.subtitle ?? text('tr', 'attract.title')) : t('attract.title');
  const storeName = kiosk.status.storeName ?? title;
  const start = (chosen?: Language) => {
    if (chosen) setLanguage(chosen);
    go({ name: 'service' });
  };

  return (
    <div className="k-page k-attract">
      <button type="button" className="k-hero" onClick={() => start()} aria-label={subtitle}>
        {appearance.slides.length > 0 ? (
          <img className="k-slide" src={picture(appearance.slides[slide % appearance.slides.length]) ?? ''} alt="" />
        ) : (
          <span className="k-hero-name">{storeName}</span>
        )}
        {appearance.logoUrl && <img className="k-logo" src={picture(appearance.logoUrl) ?? ''} alt="" />}
      </button>
      <div className="k-welcome">
        <h1>{title}</h1>
        <p className="k-welcome-sub">{subtitle}</p>
        <p className="k-hint">{t('attract.hint')}</p>
        {appearance.languages.length > 1 && (
          <>
            <p className="k-language-title">{t('attract.language')}</p>
            <div className="k-languages">
              {appearance.languages.map((code) => (
                <button type="button" key={code} lang={code} className="k-language" onClick={() => start(code)}>
                  {LANGUAGE_NAMES[code]}
                </button>
              ))}
            </div>
          </>
        )}
        <button
          type="button"
          className="k-accessible-on"
          onClick={() => {
            setAccessible(true);
            start();
          }}
        >
          ♿ {t('attract.accessible')}
        </button>
      </div>
      <button type="button" className="k-staff-corner" aria-label="Personel" tabIndex={-1} onClick={() => staffTap(Date.now()) && go({ name: 'staff' })} />
    </div>
  );
}
