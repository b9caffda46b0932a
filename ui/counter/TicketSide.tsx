import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { NoteGroupView } from '../common/catalogTypes';
import { CheckActions } from './CheckActions';
import { CheckSheet, type CheckSheetKind } from './CheckSheets';
import { awaitsCash, checkTitle, SERVICE_LABELS } from './checkLabels';
import { CustomerDialog } from './CustomerDialog';
import { EmptyTicket, type LastSale } from './EmptyTicket';
import { ageText, money } from '../common/format';
import { attachAccount, attachCustomer, CustomerBlock } from './TicketCustomer';
import { TicketLines } from './TicketLines';
import type { Board, Ticket } from './ticketTypes';
/** The current check with its lines, totals and actions; without one, the lists to pick from. */
export function TicketSide({
  actions,
  ticket,
  board,
  notes,
  now,
  lastSale,
  onPay,
}: {
  actions: Actions;
  ticket: Ticket | null;
  board: Board;
  /** Preset note groups per product id. */
  notes: Record<string, NoteGroupView[]>;
  now: Date;
  lastSale: LastSale | null;
  onPay: () => void;
}) {
  if (!ticket) return <EmptyTicket actions={actions} board={board} now={now} lastSale={lastSale} />;
  return <CurrentTicket key={ticket.check.id} actions={actions} ticket={ticket} notes={notes} now={now} onPay={onPay} />;
}

function pickupTime(iso: string): string {
  return new Date(iso).toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit', timeZone: 'Europe/Istanbul' });
}

/** The check's head, its lines scrolling on their own, and the totals and actions pinned below. */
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
  const [sheet, setSheet] = useState<CheckSheetKind | null>(null);
  const [choosingCustomer, setChoosingCustomer] = useState(false);
  const title = checkTitle(check, null);
  const titled = title !== `Adisyon #${check.displayNumber}`;

  return (
    <section className="c-ticket" aria-label="Adisyon">
      <div className="c-ticket-head">
        <div>
          <h2>{title}</h2>
          <p className="c-muted">
            {titled ? `#${check.displayNumber} · ` : ''}
            {check.pickupAt ? `Gel-al ${pickupTime(check.pickupAt)}` : (SERVICE_LABELS[check.serviceType] ?? check.serviceType)}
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
      <TicketLines actions={actions} ticket={ticket} notes={notes} />
      <dl className="c-totals">
        {ticket.adjustments.length > 0 && (
          <div>
            <dt>Ara toplam</dt>
            <dd className="c-money">{money(check.totals.grossMinor)}</dd>
          </div>
        )}
        {ticket.adjustments.map((adjustment, i) => (
          <div key={i}>
            <dt>{adjustment.label}</dt>
            <dd className="c-money">−{money(adjustment.amountMinor)}</dd>
          </div>
        ))}
        {check.totals.paidMinor > 0 && (
          <div>
            <dt>Ödenen</dt>
            <dd className="c-money">{money(check.totals.paidMinor)}</dd>
          </div>
        )}
        <div className="c-total-due">
          <dt>{check.totals.paidMinor > 0 ? 'Kalan' : 'Toplam'}</dt>
          <dd data-testid="due" className="c-money">
            {money(check.totals.dueMinor)}
          </dd>
        </div>
      </dl>
      <CheckActions actions={actions} ticket={ticket} onSheet={setSheet} onPay={onPay} />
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
