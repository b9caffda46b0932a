import { useEffect, useState } from 'react';
import { useKiosk } from './KioskContext';
import type { PlacedOrder } from './kioskTypes';
import { localized, messageTag } from './texts';

/** Thanks, the order's number, and a countdown back to the start. (The core printed the slip.) */
export function SuccessPage({ order }: { order: PlacedOrder }) {
  const { t, flow, language, restart } = useKiosk();
  const [left, setLeft] = useState(flow.successSeconds);

  useEffect(() => {
    const timer = setInterval(() => setLeft((n) => n - 1), 1000);
    return () => clearInterval(timer);
  }, []);
  useEffect(() => {
    if (left <= 0) restart();
  }, [left, restart]);

  const name = order.pickupName?.trim();
  return (
    <div className="k-page k-success">
      <div className="k-tick" aria-hidden="true">
        ✓
      </div>
      <h1>{localized(flow.successMessage, messageTag(language))}</h1>
      <p className="k-sub">{name ? `${name} · ${t('success.sent')}` : t('success.sent')}</p>
      <div className="k-number-card">
        <span>{t('success.number')}</span>
        <strong className="k-number" data-testid="order-number">
          {order.displayNumber}
        </strong>
        <span className="k-pill">{t(order.serviceType === 'DINE_IN' ? 'service.dineInShort' : 'service.takeawayShort')}</span>
        {order.tableTent && <p>{t('success.tent', { tent: order.tableTent })}</p>}
      </div>
      <ol className="k-steps">
        <li>{t('success.step1')}</li>
        <li>{t('success.step2')}</li>
      </ol>
      <p className="k-note">{t('success.fiscal')}</p>
      <button type="button" className="k-primary" onClick={restart}>
        {t('success.new')}
      </button>
      <p className="k-countdown">{t('success.countdown', { n: Math.max(0, left) })}</p>
    </div>
  );
}
