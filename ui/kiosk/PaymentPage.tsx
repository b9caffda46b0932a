import { useState } from 'react';
import { kioskMoney, titleCase } from './guestInput';
import { InvoiceForm } from './InvoiceForm';
import { useKiosk } from './KioskContext';
import type { DevicePayment, PaymentWay } from './kioskTypes';
import { NameStep, TentStep } from './PaymentSteps';
import { MEAL_CARD_NAMES } from './settingsOf';

type Step = 'tent' | 'name' | 'pay';

/** The steps the settings ask for (table stand, name), then the invoice and the payment method. */
export function PaymentPage() {
  const kiosk = useKiosk();
  const { t, flow, order, go, cart, status, appearance, api, setOrder } = kiosk;
  const steps: Step[] = [
    ...(order.serviceType === 'DINE_IN' && flow.tableTent !== 'OFF' ? (['tent'] as const) : []),
    ...(flow.pickupNameMode !== 'OFF' ? (['name'] as const) : []),
    'pay',
  ];
  const [index, setIndex] = useState(0);
  const [tent, setTent] = useState(order.tent);
  const [name, setName] = useState(order.name);
  const [invoiceOpen, setInvoiceOpen] = useState(false);
  const [sending, setSending] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const step = steps[index];

  // The session takes the name in title case, and the stand only when it was asked for.
  const store = () => setOrder({ name: titleCase(name), tent: steps.includes('tent') ? tent : '' });
  const leave = async () => {
    await store();
    setIndex((i) => i + 1);
  };
  const back = () => {
    if (invoiceOpen) setInvoiceOpen(false);
    else if (index > 0) setIndex(index - 1);
    else go({ name: 'cart' });
  };
  const pay = async (way: PaymentWay, provider?: string) => {
    await store();
    if (way !== 'COUNTER') return go({ name: 'card', paymentType: way as DevicePayment, ...(provider ? { provider } : {}) });
    setSending(true);
    setProblem(null);
    const cash = await api.call('kiosk.requestCashPayment');
    setSending(false);
    if (cash.ok) go({ name: 'cash', cash });
    else setProblem(cash.message);
  };

  const providers = status.mealCardProviders;
  const ways = appearance.payments.filter((way) => way !== 'MEAL_CARD' || providers.length > 0);
  const wayText: Record<PaymentWay, [string, string]> = {
    CARD: [t('pay.card'), t('pay.cardSub')],
    MEAL_CARD: [t('pay.meal'), providers.map((code) => MEAL_CARD_NAMES[code] ?? code).join(' · ')],
    CASH: [t('pay.deviceCash'), t('pay.deviceCashSub')],
    COUNTER: [t('pay.cash'), t('pay.cashSub')],
  };
  const billing = order.billing;

  return (
    <div className="k-page k-payment">
      <div className="k-topbar">
        <button type="button" className="k-ghost" onClick={back}>
          <span className="k-flip">←</span> {t('common.back')}
        </button>
        {steps.length > 1 && <span className="k-step-count">{t('pay.step', { n: index + 1, of: steps.length })}</span>}
      </div>
      {invoiceOpen ? (
        <InvoiceForm onClose={() => setInvoiceOpen(false)} />
      ) : step === 'tent' ? (
        <TentStep mode={flow.tableTent} value={tent} onChange={setTent} onNext={() => void leave()} onSkip={() => { setTent(''); void leave(); }} />
      ) : step === 'name' ? (
        <NameStep mode={flow.pickupNameMode} value={name} onChange={setName} onNext={() => void leave()} onSkip={() => { setName(''); void leave(); }} />
      ) : (
        <section className="k-step k-pay-step">
          <h1>{t('pay.title')}</h1>
          <p className="k-amount">
            {t('pay.amount')} <strong>{kioskMoney(cart.payableMinor)}</strong>
          </p>
          <div className="k-given">
            {steps.includes('tent') && (
              <button type="button" className="k-given-item" onClick={() => setIndex(steps.indexOf('tent'))}>
                {t('pay.tent')}: <strong>{tent || '—'}</strong> · {t('pay.change')}
              </button>
            )}
            {steps.includes('name') && (
              <button type="button" className="k-given-item" onClick={() => setIndex(steps.indexOf('name'))}>
                {t('pay.name')}: <strong>{titleCase(name) || '—'}</strong> · {t('pay.change')}
              </button>
            )}
          </div>
          <button type="button" className="k-invoice-toggle" onClick={() => setInvoiceOpen(true)}>
            {billing ? (
              <>
                <strong>{t('pay.invoiceOn', { name: String(billing.title ?? '') })}</strong>
                <span>
                  {t(billing.kind === 'COMPANY' ? 'inv.vkn' : 'inv.tckn')} {String(billing.taxNumber ?? '')} · {t('pay.change')}
                </span>
              </>
            ) : (
              <>
                <strong>🧾 {t('pay.invoice')}</strong>
                <span>{t('pay.invoiceSub')}</span>
              </>
            )}
          </button>
          <div className="k-ways">
            {ways.map((way) => (
              <button
                type="button"
                key={way}
                className="k-way"
                disabled={sending}
                onClick={() => void pay(way, way === 'MEAL_CARD' && providers.length === 1 ? providers[0] : undefined)}
              >
                <strong>{wayText[way][0]}</strong>
                <span>{wayText[way][1]}</span>
              </button>
            ))}
          </div>
          {problem && (
            <p className="k-price-problem" role="alert">
              {problem}
            </p>
          )}
          <p className="k-note">{t('pay.fiscalNote')}</p>
        </section>
      )}
    </div>
  );
}
