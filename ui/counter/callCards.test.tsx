import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { createActions } from '../common/actions';
import { CallCards } from './CallCards';
import type { CounterBridge } from '../common/counterApi';

afterEach(cleanup);

const ZEYNEP = {
  id: 'c-3',
  fullName: 'Zeynep Kaya',
  phone: '+905441112233',
  orderCount: 31,
  addresses: [{ id: 'a-4', label: 'Ev', line: 'Şair Nefi Sokak No: 7' }],
};

/** A core that knows the callers in `known` and records every call made to it. */
function cardFor(phone: string, known: object[]) {
  const asked: Array<[string, Record<string, unknown>]> = [];
  const bridge: CounterBridge = {
    call: (async (method: string, params: Record<string, unknown>) => {
      asked.push([method, params]);
      if (method === 'counter.customers') return { ok: true, customers: known, accounts: [] };
      return { ok: true, check: null };
    }) as CounterBridge['call'],
    subscribe: () => () => {},
  };
  const actions = createActions(bridge, vi.fn(), vi.fn(), async () => {});
  const onOpened = vi.fn();
  const onDismiss = vi.fn();
  render(<CallCards actions={actions} calls={[{ phone, line: 2, receivedAt: '2026-10-23T12:00:00Z', seq: 7 }]} onDismiss={onDismiss} onOpened={onOpened} />);
  return { asked, onOpened, onDismiss };
}

it('shows a known caller and opens a delivery check to their first address', async () => {
  const { asked, onOpened, onDismiss } = cardFor('+905441112233', [ZEYNEP]);
  const card = await screen.findByRole('group', { name: 'Gelen arama 0544 *** 22 33' });
  expect(card.textContent).toContain('GELEN ARAMA · Hat 2');
  await screen.findByText('Zeynep Kaya · 31. sipariş');
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Paket servis' })));
  expect(asked.slice(1).map(([method]) => method)).toEqual(['session.release', 'session.open', 'session.customer']);
  expect(asked[2][1]).toEqual({ serviceType: 'DELIVERY', pickupName: 'Zeynep Kaya' });
  expect(asked[3][1]).toMatchObject({ addressId: 'a-4' });
  expect(onOpened).toHaveBeenCalled();
  expect(onDismiss).toHaveBeenCalled();
});

it('offers to save an unknown caller before the delivery', async () => {
  cardFor('+905009998877', []);
  await screen.findByText('Kayıtlı müşteri değil');
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Müşteri kaydet · paket' })));
  const dialog = await screen.findByRole('dialog', { name: 'Müşteri kaydet · paket' });
  expect((dialog.querySelector('input') as HTMLInputElement).value).toBe('+905009998877');
});
