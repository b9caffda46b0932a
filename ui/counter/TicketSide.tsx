import { useState } from 'react';
import type { Actions } from './actions';
import type { NoteGroupView } from './catalogTypes';
import { CheckSheet, type CheckSheetKind } from './CheckSheets';
import { CustomerDialog } from './CustomerDialog';
import type { Account, Customer } from './customers';
import { PickupFlow } from './CustomerFlows';
import { checkTitle, SERVICE_LABELS } from './checkLabels';
import { ageText, money, quantityText } from './format';
import { LineSheet } from './LineSheet';
import { awaitsCash } from './ProductSide';
import type { Board, Ticket, TicketLine } from './ticketTypes';
import type { MethodName, ParamsOf } from '../common/api.gen';
import { paramsOf } from './counterApi';

/** The current check with its lines, totals and actions; without one, the lists to pick from. */
export function TicketSide({
  actions,
  ticket,
  board,
  notes,
  now,
  onPay,
}: {
  actions: Actions;
  ticket: Ticket | null;
  board: Board;
  /** Preset note groups per product id. */
  notes: Record<string, NoteGroupView[]>;
  now: Date;
  onPay: () => void;
}) {
  if (!ticket) return <EmptyTicket actions={actions} board={board} now={now} />;
  return <CurrentTicket key={ticket.check.id} actions={actions} ticket={ticket} notes={notes} now={now} onPay={onPay} />;
}

function EmptyTicket({ actions, board, now }: { actions: Actions; board: Board; now: Date }) {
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
    <section className="c-ticket" aria-label="Adisyon">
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

function lineRow(line: TicketLine, selected: boolean, onTap: () => void) {
  return (
    <button
      key={line.lineId}
      type="button"
      className={selected ? 'c-line c-line-on' : 'c-line'}
      disabled={line.paid}
      onClick={onTap}
      data-line={line.name}
    >
      <span className="c-line-qty">{quantityText(line.quantityMilli, line.weighed)}</span>
      <span className="c-line-main">
        <span className="c-line-name">{line.name}</span>
        {line.detail && <small>{line.detail}</small>}
        {line.note && <small>Not: {line.note}</small>}
      </span>
      <span className={`c-state c-state-${line.state}`}>{line.state}</span>
      <span className="c-line-amount">
        {money(line.totalMinor)}
        {line.discountMinor > 0 && <small>−{money(line.discountMinor)}</small>}
      </span>
    </button>
  );
}

function CurrentTicket({
  actions,
  ticket,
  notes,
  now,
  onPay,
}: {
  actions: Actions;
  ticket: Ticket;
  notes: Record<string, NoteGroupView[]>;
  now: Date;
  onPay: () => void;
}) {
  const { check } = ticket;
  const [selected, setSelected] = useState<string | null>(null);
  const [sheet, setSheet] = useState<CheckSheetKind | null>(null);
  const [busy, setBusy] = useState(false);
  const [choosingCustomer, setChoosingCustomer] = useState(false);
  const [printing, setPrinting] = useState(false);
  const line = ticket.lines.find((l) => l.lineId === selected) ?? null;
  const title = checkTitle(check, null);
  const titled = title !== `Adisyon #${check.displayNumber}`;
  const anyPaid = check.totals.paidMinor > 0;
  const hasLines = ticket.lines.length > 0;

  const busyRun = async <M extends MethodName>(method: M, params: ParamsOf<M>, ok: () => string | null) => {
    setBusy(true);
    const result = await actions.run(method, ...paramsOf<M>(params));
    setBusy(false);
    if (result.ok) {
      const text = ok();
      if (text) actions.notify('ok', text);
    }
    return result;
  };

  const cancelCheck = () =>
    busyRun('session.voidCheck', { reasonCode: 'CANCELLED_BY_STAFF' }, () => 'Hesap iptal edildi');

  return (
    <section className="c-ticket" aria-label="Adisyon">
      <div className="c-ticket-head">
        <div>
          <h2>{title}</h2>
          <p className="c-muted">
            {titled ? `#${check.displayNumber} · ` : ''}
            {check.pickupAt ? `Gel-al ${new Date(check.pickupAt).toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit', timeZone: 'Europe/Istanbul' })}` : (SERVICE_LABELS[check.serviceType] ?? check.serviceType)}
            {' · '}
            {ageText(check.openedAt, now)}
          </p>
        </div>
        <div className="c-row">
          <button type="button" onClick={() => setChoosingCustomer(true)}>
            {check.customer ? 'Müşteri ✓' : 'Müşteri'}
          </button>
          <button type="button" onClick={() => setSheet('note')}>
            Not
          </button>
          <button type="button" onClick={() => void actions.run('session.release')}>
            Kapat
          </button>
        </div>
      </div>
      {awaitsCash(ticket) && (
        <p className="c-hint">Kiosk siparişi, kasada ödenecek: ürün ekleyip çıkarabilir, "Hesabı iptal et" ile iptal edebilirsiniz.</p>
      )}
      {check.tableNote && (
        <p className="c-hint">
          <b>{check.tableId ? 'Masa notu' : 'Adisyon notu'}:</b> {check.tableNote}
        </p>
      )}
      {check.customer && <CustomerBlock customer={check.customer} />}
      <div className="c-lines" aria-label="Adisyon satırları">
        {ticket.lines.map((l) => lineRow(l, l.lineId === selected, () => setSelected(l.lineId === selected ? null : l.lineId)))}
      </div>
      {line && (
        <LineSheet
          actions={actions}
          line={line}
          noteGroups={notes[check.lines.find((l) => l.id === line.lineId)?.productId ?? ''] ?? []}
          onClose={() => setSelected(null)}
        />
      )}
      <dl className="c-totals">
        {ticket.adjustments.length > 0 && (
          <div>
            <dt>Ara toplam</dt>
            <dd>{money(check.totals.grossMinor)}</dd>
          </div>
        )}
        {ticket.adjustments.map((adjustment, i) => (
          <div key={i}>
            <dt>{adjustment.label}</dt>
            <dd>−{money(adjustment.amountMinor)}</dd>
          </div>
        ))}
        {check.totals.paidMinor > 0 && (
          <div>
            <dt>Ödenen</dt>
            <dd>{money(check.totals.paidMinor)}</dd>
          </div>
        )}
        <div className="c-total-due">
          <dt>{check.totals.paidMinor > 0 ? 'Kalan' : 'Toplam'}</dt>
          <dd data-testid="due">{money(check.totals.dueMinor)}</dd>
        </div>
      </dl>
      <div className="c-check-actions">
        <button type="button" disabled={!hasLines} onClick={() => setSheet('discount')}>
          İndirim
        </button>
        <button
          type="button"
          disabled={!hasLines || printing}
          onClick={async () => {
            setPrinting(true);
            const printed = await actions.run('counter.printCheck');
            setPrinting(false);
            if (printed.ok) actions.notify('ok', printed.message);
          }}
        >
          {printing ? 'Yazdırılıyor…' : 'Yazdır'}
        </button>
        {check.channel === 'POS' && (
          <button type="button" disabled={!hasLines} onClick={() => setSheet('park')}>
            Beklet
          </button>
        )}
        <button type="button" disabled={anyPaid || busy} onClick={() => void cancelCheck()}>
          İptal
        </button>
        {ticket.newLineCount > 0 && (
          <button
            type="button"
            disabled={busy}
            onClick={() => void busyRun('session.sendToKitchen', {}, () => `${ticket.newLineCount} ürün mutfağa gönderildi`)}
          >
            Mutfağa gönder ({ticket.newLineCount})
          </button>
        )}
        <button type="button" className="c-primary c-pay" disabled={check.totals.dueMinor <= 0 || busy} onClick={onPay}>
          Öde {money(check.totals.dueMinor)}
        </button>
      </div>
      {sheet && <CheckSheet kind={sheet} actions={actions} ticket={ticket} onClose={() => setSheet(null)} />}
      {choosingCustomer && (
        <CustomerDialog
          actions={actions}
          title="Müşteri"
          onPick={(customer, addressId) => {
            setChoosingCustomer(false);
            void attachCustomer(actions, customer, addressId);
          }}
          onPickAccount={(account) => {
            setChoosingCustomer(false);
            void attachAccount(actions, account);
          }}
          onCancel={() => setChoosingCustomer(false)}
        />
      )}
    </section>
  );
}

async function attachCustomer(actions: Actions, customer: Customer, addressId: string | null) {
  const result = await actions.run('session.customer', { customer, addressId });
  if (result.ok) actions.notify('ok', `${customer.fullName} adisyona eklendi${customer.billing ? '; kapanınca e-belge kesilecek' : ''}`);
}

async function attachAccount(actions: Actions, account: Account) {
  const result = await actions.run('session.account', { account });
  if (result.ok)
    actions.notify('ok', `${account.title} (cari) adisyona eklendi; veresiye bu cariye yazılır${account.taxNumber ? ', fatura bu cari adına kesilir' : ''}`);
}

/** Who the check is for: name, address and directions, billing title with its tax number. */
function CustomerBlock({ customer }: { customer: Record<string, unknown> }) {
  const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);
  const address = (customer.address ?? null) as Record<string, unknown> | null;
  const billing = (customer.billing ?? null) as Record<string, unknown> | null;
  const taxNumber = billing ? text(billing.taxNumber) : null;
  return (
    <div className="c-customer" aria-label="Müşteri bilgisi">
      <b>{text(customer.name)}</b>
      {address && text(address.line) && <small>{[address.line, address.district, address.city].filter((part) => text(part)).join(', ')}</small>}
      {address && text(address.directions) && <small>{text(address.directions)}</small>}
      {billing && (
        <small>
          {text(billing.title)}
          {taxNumber ? ` · ${taxNumber.length === 11 ? 'TCKN' : 'VKN'} ${taxNumber}` : ''}
        </small>
      )}
    </div>
  );
}
