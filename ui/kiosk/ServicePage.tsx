import { useKiosk } from './KioskContext';

/** Eat in or take away. */
export function ServicePage() {
  const { t, go, restart, setOrder, cart } = useKiosk();
  const choose = async (serviceType: 'DINE_IN' | 'TAKEAWAY') => {
    await setOrder({ serviceType });
    go(cart.itemCount > 0 ? { name: 'cart' } : { name: 'menu' });
  };
  return (
    <div className="k-page k-service">
      <div className="k-topbar">
        <button type="button" className="k-ghost" onClick={() => go({ name: 'attract' })}>
          <span className="k-flip">←</span> {t('common.back')}
        </button>
        <button type="button" className="k-ghost" onClick={restart}>
          {t('common.restart')}
        </button>
      </div>
      <h1>{t('service.title')}</h1>
      <p className="k-sub">{t('service.subtitle')}</p>
      <div className="k-service-choices">
        <button type="button" className="k-service-choice" onClick={() => void choose('DINE_IN')}>
          <span className="k-service-icon">🍽</span>
          <strong>{t('service.dineIn')}</strong>
          <span>{t('service.dineInSub')}</span>
        </button>
        <button type="button" className="k-service-choice" onClick={() => void choose('TAKEAWAY')}>
          <span className="k-service-icon">🛍</span>
          <strong>{t('service.takeaway')}</strong>
          <span>{t('service.takeawaySub')}</span>
        </button>
      </div>
    </div>
  );
}
