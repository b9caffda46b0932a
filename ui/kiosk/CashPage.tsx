import { useEffect } from 'react';
import { kioskMoney } from './guestInput';
import { useKiosk } from './KioskContext';
import type { CashRequested } from './kioskTypes';

const QR_PIXELS = 520;

/** The QR symbol the core encoded, drawn with a one-module margin. */
function QrSymbol({ rows }: { rows: string[] }) {
  const size = rows.length + 2;
  const path = rows
    .flatMap((row, y) => [...row].map((module, x) => (module === '1' ? `M${x + 1} ${y + 1}h1v1h-1z` : '')))
    .join('');
  return (
    <svg className="k-qr" width={QR_PIXELS} height={QR_PIXELS} viewBox={`0 0 ${size} ${size}`} shapeRendering="crispEdges" role="img" aria-label="QR">
      <rect width={size} height={size} fill="#fff" />
      <path d={path} fill="#000" />
    </svg>
  );
}

const expiryTime = (iso: string) =>
  new Date(iso).toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit', timeZone: 'Europe/Istanbul' });

/** Pay at the counter: the slip with the QR token (the core printed it), and a timer back to the start. */
export function CashPage({ cash }: { cash: CashRequested }) {
  const { t, flow, restart, status } = useKiosk();
  const { order } = cash;

  useEffect(() => {
    const timer = setTimeout(restart, flow.cashInfoSeconds * 1000);
    return () => clearTimeout(timer);
  }, [flow.cashInfoSeconds, restart]);

  return (
    <div className="k-page k-cash">
      <h1>{t('cash.title')}</h1>
      <p className="k-sub">{t('cash.subtitle')}</p>
      <div className="k-slip">
        <span>SİPARİŞ NO</span>
        <strong className="k-number" data-testid="order-number">
          {order.displayNumber}
        </strong>
        {order.pickupName && <span>{order.pickupName}</span>}
        <QrSymbol rows={cash.qrRows} />
        <span>
          {t(order.serviceType === 'DINE_IN' ? 'service.dineInShort' : 'service.takeawayShort')} · {kioskMoney(cash.totalMinor)}
        </span>
        <span>
          {t('cash.deadline')} {expiryTime(cash.expiresAt)}
        </span>
        <small>{t('cash.noFiscal')}</small>
      </div>
      <ol className="k-steps">
        {(['1', '2', '3'] as const).map((n) => (
          <li key={n}>
            <strong>{t(`cash.step${n}`)}</strong>
            <span>{t(`cash.step${n}Sub`)}</span>
          </li>
        ))}
      </ol>
      <p className="k-note">{t('cash.valid', { n: flow.cashQrExpiryMinutes })}</p>
      {status.linked && (
        <button type="button" className="k-link-button" onClick={() => void navigator.clipboard?.writeText(cash.token)}>
          Demo: QR içeriğini kopyala (kasa ekranına yapıştırın)
        </button>
      )}
      <button type="button" className="k-primary" onClick={restart}>
        {t('cash.ok')}
      </button>
    </div>
  );
}
