import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { createActions } from '../common/actions';
import type { CounterBridge } from '../common/counterApi';
import { PaymentView } from './PaymentView';
import type { Ticket } from './ticketTypes';

afterEach(cleanup);

const ticket = {
  check: { id: 'c-1', displayNumber: 7, serviceType: 'TAKEAWAY', totals: { totalMinor: 7000, dueMinor: 7000, paidMinor: 0 }, lines: [] },
  lines: [{ lineId: 'l-1', name: 'Latte', quantityMilli: 1000, weighed: false, detail: '', note: null, state: 'Yeni', sent: false, paid: false, totalMinor: 7000, discountMinor: 0 }],
  adjustments: [],
  newLineCount: 1,
} as unknown as Ticket;

/** A core whose register declines the first card; it works out what remains of 70,00. */
function fakeCore(cardsAccepted: boolean) {
  const paid: unknown[] = [];
  const bridge: CounterBridge = {
    subscribe: () => () => {},
    call: async <T,>(method: string, params: Record<string, unknown> = {}) => {
      const answer = (() => {
        switch (method) {
          case 'counter.paymentOptions':
            return { ok: true, mealCardFirms: [], cardsAccepted, tsmMode: 'OFF', onDevice: false };
          case 'counter.tenders': {
            const tenders = params.tenders as { amountMinor: number }[];
            const taken = tenders.reduce((sum, t) => sum + t.amountMinor, 0);
            return { ok: true, payableMinor: 7000, totalMinor: 7000, paidBeforeMinor: 0, remainingMinor: 7000 - taken, changeMinor: 0, changes: tenders.map(() => 0), shares: [3500, 3500], inFlightMinor: 0 };
          }
          case 'session.pay': {
            paid.push(params.tenders);
            const types = (params.tenders as { paymentType: string }[]).map((t) => t.paymentType);
            return types.includes('CARD') ? { ok: false, reason: 'DECLINED', message: 'Kart reddedildi' } : { ok: true, closed: true, changeMinor: 0, displayNumber: 7 };
          }
          case 'session.openPayments':
            return { ok: true, payments: [] };
          default:
            return { ok: true };
        }
      })();
      return answer as T;
    },
  };
  const notices: string[] = [];
  const actions = createActions(bridge, async () => ({ ok: false, message: '' }), (_kind, text) => notices.push(text), async () => {});
  return { actions, paid, notices };
}

const takePayment = () => screen.getByRole('button', { name: /^Ödemeyi al/ });

it('marks a declined card and takes cash in its place with one tap', async () => {
  const core = fakeCore(true);
  let closed = false;
  render(<PaymentView actions={core.actions} ticket={ticket} config={{}} onPaid={() => {}} onClose={() => (closed = true)} />);
  fireEvent.click(await screen.findByRole('button', { name: /^Kredi \/ banka kartı/ }));
  await waitFor(() => expect(takePayment()).toHaveProperty('disabled', false));
  fireEvent.click(takePayment());

  await screen.findByText('Kart reddedildi');
  const tenders = screen.getByRole('list', { name: 'Bu fişin ödemeleri' });
  expect(within(tenders).getByText(/Reddedildi/)).toBeTruthy();
  await waitFor(() => expect(takePayment()).toHaveProperty('disabled', true));

  fireEvent.click(screen.getByRole('button', { name: /^Nakit/ }));
  await waitFor(() => expect(takePayment()).toHaveProperty('disabled', false));
  fireEvent.click(takePayment());
  await waitFor(() => expect(closed).toBe(true));
  expect(core.paid[1]).toEqual([{ paymentType: 'CASH', amountMinor: 7000, tenderedMinor: 7000 }]);
});

it('offers no card where no register takes cards', async () => {
  render(<PaymentView actions={fakeCore(false).actions} ticket={ticket} config={{}} onPaid={() => {}} onClose={() => {}} />);
  await screen.findByText('Bu kasada kart okuyan yazarkasa yok; nakit alın.');
  expect(screen.queryByRole('button', { name: /^Kredi \/ banka kartı/ })).toBeNull();
  expect(screen.queryByRole('button', { name: /^Yemek kartı/ })).toBeNull();
  expect(screen.getByRole('button', { name: /^Nakit/ })).toBeTruthy();
});
