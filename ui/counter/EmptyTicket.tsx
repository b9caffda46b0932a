import { useState } from 'react';
import type { Actions } from '../common/actions';
import { SERVICE_LABELS } from './checkLabels';
import { PickupFlow } from './CustomerFlows';
import { ageText, money } from '../common/format';
import type { Board } from './ticketTypes';

/** The sale just closed, as the core answered it: its number and the change to hand back. */
export interface LastSale {
  displayNumber: number;
  changeMinor: number;
  /** Vouchers the closing issued, as read out to the guest. */
  vouchers?: string[];
}

/** What the cashier must still act on after a sale: the change stays until the next sale starts. */
function LastSaleBanner({ sale }: { sale: LastSale }) {
  return (
    <div className="c-last-sale" role="status" aria-label="Son satış">
      <span>#{sale.displayNumber} ödendi</span>
      {sale.changeMinor > 0 && (
        <b className="c-money" data-testid="change-due">
          Para üstü {money(sale.changeMinor)}
        </b>
      )}
      {(sale.vouchers ?? []).length > 0 && <b data-testid="vouchers-issued">Hediye çeki: {sale.vouchers!.join(', ')}</b>}
    </div>
  );
}

/** No current check: open one, or pick a parked sale, an open check or a kiosk order. */
export function EmptyTicket({ actions, board, now, lastSale }: { actions: Actions; board: Board; now: Date; lastSale: LastSale | null }) {
  const [askTable, setAskTable] = useState(false);
  const [tableNo, setTableNo] = useState('');
  const [pickup, setPickup] = useState(false);

  const openTable = () => {
    setAskTable(false);
    const no = tableNo.trim();
    setTableNo('');
    void actions.run('session.open', { serviceType: 'DINE_IN', ...(no !== '' ? { pickupName: `Masa ${no}` } : {}) });
  };

  return (
    <section className="c-ticket c-ticket-empty" aria-label="Adisyon">
      {lastSale && <LastSaleBanner sale={lastSale} />}
      <h2>Yeni adisyon</h2>
      <div className="c-row">
        <button type="button" onClick={() => void actions.run('session.open', { serviceType: 'TAKEAWAY' })}>
          Paket / gel-al
        </button>
        <button type="button" onClick={() => setAskTable(true)}>
          Masaya
        </button>
        <button type="button" onClick={() => setPickup(true)}>
          Gel-al
        </button>
      </div>
      {pickup && <PickupFlow actions={actions} customer={null} onDone={() => setPickup(false)} />}
      {askTable && (
        <form
          className="c-row"
          onSubmit={(event) => {
            event.preventDefault();
            openTable();
          }}
        >
          <label className="c-field">
            Masa no
            <input autoFocus inputMode="numeric" value={tableNo} onChange={(event) => setTableNo(event.target.value)} />
          </label>
          <button type="submit" className="c-primary">
            Aç
          </button>
        </form>
      )}
      <p className="c-muted">Ürüne dokunursanız paket adisyon kendiliğinden açılır.</p>

      <h3>Bekleyen satışlar</h3>
      {board.parked.map((entry) => (
        <div key={entry.checkId} className="c-list-row">
          <span>
            #{entry.displayNumber} · {entry.label} · {ageText(entry.since, now)} bekliyor
          </span>
          <b>{money(entry.dueMinor)}</b>
          <button type="button" onClick={() => void actions.run('session.recall', { checkId: entry.checkId })}>
            Geri çağır
          </button>
        </div>
      ))}

      <h3>Açık adisyonlar</h3>
      {board.open.length === 0 && <p className="c-muted">Açık adisyon yok.</p>}
      {board.open.map((entry) => (
        <button key={entry.checkId} type="button" className="c-list-row" onClick={() => void actions.run('session.resume', { checkId: entry.checkId })}>
          <span>
            {entry.label} · {SERVICE_LABELS[entry.serviceType] ?? entry.serviceType} · {ageText(entry.since, now)}
            {entry.tableNote ? ` · ${entry.tableNote}` : ''}
          </span>
          <b>{money(entry.dueMinor)}</b>
        </button>
      ))}

      {board.awaitingCash.length > 0 && (
        <>
          <h3>Kasada ödeme bekleyen kiosk siparişleri · {board.awaitingCash.length}</h3>
          <p className="c-muted">Müşterinin fişindeki QR'ı okutun ya da numarasını seçin.</p>
          {board.awaitingCash.map((entry) => (
            <button key={entry.checkId} type="button" className="c-list-row" onClick={() => void actions.run('session.openWaiting', { checkId: entry.checkId })}>
              <span>
                {entry.label}
                {entry.expiresAt ? ` · kalan ${Math.max(0, Math.ceil((Date.parse(entry.expiresAt) - now.getTime()) / 60000))} dk` : ''}
              </span>
              <b>{money(entry.totalMinor)}</b>
            </button>
          ))}
        </>
      )}
    </section>
  );
}

