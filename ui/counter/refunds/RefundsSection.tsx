import type { RefundableCheck } from '../../common/api.gen';
import type { Actions } from '../../common/actions';
import { clockText, headerDate, money } from '../../common/format';
import { RefundPanel } from './RefundPanel';
import { useRefunds } from './useRefunds';
import './refunds.css';

/** "İade": paid checks of the last week on the left, the chosen one's refund on the right. */
export function RefundsSection({ actions }: { actions: Actions }) {
  const refunds = useRefunds(actions);
  const { state } = refunds;
  return (
    <section className="c-refunds" aria-label="İade">
      <div className="c-refunds-list">
        <input
          className="c-refunds-search"
          aria-label="Adisyon ara"
          placeholder="Numara ya da isim"
          value={state.text}
          onChange={(event) => refunds.search(event.target.value)}
        />
        <p className="c-hint-plain">Son {state.days} günün ödenmiş adisyonları.</p>
        {state.checks?.length === 0 && <p>İade edilebilecek adisyon yok.</p>}
        <ul aria-label="İade edilebilir adisyonlar">
          {state.checks?.map((check) => (
            <li key={check.checkId}>
              <CheckRow check={check} chosen={state.detail?.checkId === check.checkId} onOpen={() => refunds.open(check.checkId)} />
            </li>
          ))}
        </ul>
      </div>
      <div className="c-refunds-detail">
        {state.detail ? <RefundPanel refunds={refunds} /> : <p>Soldan bir adisyon seçin.</p>}
        <p className="c-hint-plain">İade yönetici onayı ister. Para ödendiği gibi döner: nakit çekmeceden, kart cihazın kart uygulamasından.</p>
      </div>
    </section>
  );
}

function CheckRow({ check, chosen, onOpen }: { check: RefundableCheck; chosen: boolean; onOpen: () => void }) {
  const at = new Date(check.at);
  return (
    <button type="button" className={chosen ? 'c-refunds-row c-chip-on' : 'c-refunds-row'} aria-pressed={chosen} onClick={onOpen}>
      <strong>#{check.displayNumber}</strong>
      <span>
        {headerDate(at)} {clockText(at)}
      </span>
      {check.pickupName && <span className="c-refunds-name">{check.pickupName}</span>}
      <span className="c-money">{money(check.totalMinor)}</span>
    </button>
  );
}
