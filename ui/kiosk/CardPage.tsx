import { useCallback, useEffect, useRef, useState } from 'react';
import { deviceAmount, kioskMoney } from './guestInput';
import { useKiosk } from './KioskContext';
import type { DevicePayment } from './kioskTypes';

type Attempt = { state: 'waiting' } | { state: 'failed'; message: string; unknown: boolean };

/** The payment on the kiosk's fiscal device; the kiosk stays busy (no idle restart) while it runs. */
export function CardPage({ paymentType, provider }: { paymentType: DevicePayment; provider?: string }) {
  const { t, api, cart, go, setBusy, setCart } = useKiosk();
  const [attempt, setAttempt] = useState<Attempt>({ state: 'waiting' });
  const amount = cart.payableMinor;
  const running = useRef(false);

  const payNow = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setAttempt({ state: 'waiting' });
    setBusy(true);
    try {
      const paid = await api.call('kiosk.payByCard', { paymentType, ...(provider ? { provider } : {}) });
      if (paid.ok && paid.order) {
        setCart({ ...cart, items: [], itemCount: 0, totalMinor: 0, payableMinor: 0, discountMinor: 0, promotions: [], pendingRewards: [] });
        go({ name: 'success', order: paid.order });
      } else {
        setAttempt({ state: 'failed', message: paid.message ?? '', unknown: paid.reason === 'UNKNOWN' });
      }
    } catch (error) {
      setAttempt({ state: 'failed', message: error instanceof Error ? error.message : String(error), unknown: true });
    } finally {
      running.current = false;
      setBusy(false);
    }
    // The cart is read once, as the payment starts.
  }, [api, paymentType, provider, go, setBusy]);

  useEffect(() => {
    void payNow();
  }, [payNow]);

  const cash = paymentType === 'CASH';
  return (
    <div className="k-page k-card-page">
      <p className="k-amount">
        {t('pay.amount')} <strong>{kioskMoney(amount)}</strong>
      </p>
      <h1>{t(cash ? 'card.cashTitle' : 'card.title')}</h1>
      <p className="k-sub">{t(cash ? 'card.cashSubtitle' : 'card.subtitle')}</p>
      <div className="k-pos" aria-hidden="true">
        <div className="k-pos-screen">
          <span>TUTAR</span>
          <strong>{deviceAmount(amount)}</strong>
        </div>
        <div className="k-pos-keys" />
      </div>
      <p className="k-sub">{t('card.below')}</p>
      {attempt.state === 'waiting' ? (
        <p className="k-status" role="status">
          <span className="k-spinner" /> {t('card.waiting')}
        </p>
      ) : (
        <div className="k-failed" role="alert">
          <h2>{t('card.failed')}</h2>
          {attempt.message && <p>{attempt.message}</p>}
          {attempt.unknown ? (
            <p className="k-call-staff">{t('card.callStaff')}</p>
          ) : (
            <div className="k-step-actions">
              <button type="button" className="k-secondary" onClick={() => go({ name: 'payment' })}>
                {t('card.otherMethod')}
              </button>
              <button type="button" className="k-primary" onClick={() => void payNow()}>
                {t('card.retry')}
              </button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
