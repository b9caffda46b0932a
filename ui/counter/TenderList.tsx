import { PAYMENT_LABELS } from './checkLabels';
import { money } from '../common/format';
import type { PaymentType, SplitMode, Tender } from './tenders';

/**
 * "Bu fişin ödemeleri": each tender with its method, what was handed over and its change (as the
 * core worked it out), a refused one marked. Per person, each chooses a method and cash takes what
 * that person handed over from the keypad.
 */
export function TenderList({
  mode,
  tenders,
  changes,
  personMethods,
  busy,
  canReceive,
  firmName,
  onMethod,
  onReceived,
  onRemove,
}: {
  mode: SplitMode;
  tenders: Tender[];
  /** The change of each tender the core was asked about (those not refused), in order. */
  changes: number[];
  personMethods: PaymentType[];
  busy: boolean;
  /** Something is typed on the keypad for a person's cash. */
  canReceive: boolean;
  firmName: (code: string | undefined) => string | undefined;
  onMethod: (index: number, paymentType: PaymentType) => void;
  onReceived: (index: number) => void;
  onRemove: (index: number) => void;
}) {
  let live = -1;
  return (
    <ul className="c-tenders" aria-label="Bu fişin ödemeleri">
      {tenders.map((tender, i) => {
        if (!tender.declined) live += 1;
        const change = tender.declined ? 0 : (changes[live] ?? 0);
        return (
          <li key={i} className={tender.declined ? 'c-tender-refused' : ''} data-refused={tender.declined ? 'true' : undefined}>
            <span className="c-tender-main">
              {mode === 'PERSON' ? (
                <label>
                  Kişi {i + 1} ·{' '}
                  <select value={tender.paymentType} onChange={(event) => onMethod(i, event.target.value as PaymentType)}>
                    {personMethods.map((type) => (
                      <option key={type} value={type}>
                        {PAYMENT_LABELS[type]}
                      </option>
                    ))}
                  </select>
                </label>
              ) : (
                <span>
                  {PAYMENT_LABELS[tender.paymentType] ?? tender.paymentType}
                  {tender.provider ? ` · ${firmName(tender.provider)}` : ''}
                  {tender.accountTitle ? ` · ${tender.accountTitle}` : ''}
                </span>
              )}
              {tender.tenderedMinor !== undefined && tender.tenderedMinor > tender.amountMinor && (
                <small className="c-money">
                  {' '}
                  · alınan {money(tender.tenderedMinor)}
                  {change > 0 ? ` · para üstü ${money(change)}` : ''}
                </small>
              )}
              {tender.declined && <small className="c-refused"> · Reddedildi</small>}
            </span>
            <b className="c-money" data-testid="tender-amount">
              {money(tender.amountMinor)}
            </b>
            {mode === 'PERSON' && tender.paymentType === 'CASH' && (
              <button type="button" disabled={busy || !canReceive} onClick={() => onReceived(i)}>
                Alınan
              </button>
            )}
            {(mode !== 'PERSON' || tender.declined) && (
              <button type="button" disabled={busy} onClick={() => onRemove(i)}>
                Sil
              </button>
            )}
          </li>
        );
      })}
    </ul>
  );
}
