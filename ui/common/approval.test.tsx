import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ApprovalDialog } from './ApprovalDialog';
import { guarded, NOT_APPROVED, type ApprovalRequest, type CounterBridge } from './counterApi';
import { PinPad } from './PinPad';

afterEach(cleanup);

const press = (key: string) => fireEvent.keyDown(window, { key });
const tap = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

it('takes at most six digits, submits from four and starts again empty', () => {
  const submitted: string[] = [];
  render(<PinPad onSubmit={(pin) => submitted.push(pin)} />);
  const enter = screen.getByRole('button', { name: 'Giriş' });
  for (const key of ['1', '2', '3']) press(key);
  expect(enter).toHaveProperty('disabled', true);
  press('Enter');
  expect(submitted).toEqual([]);

  for (const key of ['4', '5', '6', '7']) press(key);
  expect(screen.getByRole('status').getAttribute('aria-label')).toBe('6 rakam girildi');
  press('Backspace');
  tap('9');
  tap('Giriş');
  expect(submitted).toEqual(['123459']);
  expect(screen.getByRole('status').getAttribute('aria-label')).toBe('0 rakam girildi');
});

function approvalWith(answers: Array<{ ok: boolean; message?: string; code?: string }>) {
  const pins: string[] = [];
  const request: ApprovalRequest = {
    permission: 'sale.discount',
    message: 'İndirim sınırınız %10; müdür onayı gerekir.',
    submit: async (pin) => {
      pins.push(pin);
      return answers.shift() as never;
    },
  };
  const onDone = vi.fn();
  render(<ApprovalDialog request={request} onDone={onDone} />);
  return { pins, onDone };
}

async function typePin(pin: string) {
  for (const digit of pin) tap(digit);
  await act(async () => tap('Giriş'));
}

it('names the permission, keeps asking after a wrong PIN and ends with the approved answer', async () => {
  const { pins, onDone } = approvalWith([{ ok: false, message: 'PIN hatalı.' }, { ok: true }]);
  const dialog = screen.getByRole('dialog', { name: 'Müdür onayı' });
  expect(dialog.textContent).toContain("İndirim sınırınız %10; müdür onayı gerekir. İndirim için yetkili PIN'i girin.");
  expect(dialog.querySelector('b')?.textContent).toBe('İndirim');

  await typePin('1111');
  expect(screen.getByRole('alert').textContent).toBe('PIN hatalı.');
  expect(onDone).not.toHaveBeenCalled();

  await typePin('1234');
  expect(pins).toEqual(['1111', '1234']);
  expect(onDone).toHaveBeenCalledWith({ ok: true });
});

it('ends with a refusal of the check rules, and with "İşlem onaylanmadı." when cancelled', async () => {
  const ruled = approvalWith([{ ok: false, code: 'LINE_NOT_FOUND', message: 'Satır yok' }]);
  await typePin('1234');
  expect(ruled.onDone).toHaveBeenCalledWith({ ok: false, code: 'LINE_NOT_FOUND', message: 'Satır yok' });
  cleanup();

  const cancelled = approvalWith([]);
  tap('Vazgeç');
  expect(cancelled.onDone).toHaveBeenCalledWith({ ok: false, message: NOT_APPROVED });
  expect(cancelled.pins).toEqual([]);
});

it('asks the core again with the approving PIN only when it needs approval', async () => {
  const calls: Array<Record<string, unknown>> = [];
  const bridge: CounterBridge = {
    call: async (_method, params = {}) => {
      calls.push(params);
      return (params.approvingPin ? { ok: true } : { ok: false, needsApproval: 'sale.discount', message: 'Onay gerekir' }) as never;
    },
    subscribe: () => () => undefined,
  };
  const result = await guarded(bridge, (request) => request.submit('1234'), 'session.discount', { percentBp: 1500 });
  expect(result).toEqual({ ok: true });
  expect(calls).toEqual([{ percentBp: 1500 }, { percentBp: 1500, approvingPin: '1234' }]);

  const ask = vi.fn();
  const refused = await guarded({ ...bridge, call: async () => ({ ok: false, message: 'Ürün bulunamadı.' }) as never }, ask, 'session.ensure');
  expect(refused).toEqual({ ok: false, message: 'Ürün bulunamadı.' });
  expect(ask).not.toHaveBeenCalled();
});
