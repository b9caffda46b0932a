import { expect, it } from 'vitest';
import {
  ACCOUNT_OVER_REMAINING,
  accountAmount,
  CARD_OVER_REMAINING,
  guidance,
  liveTenders,
  markRefused,
  personTenders,
  pressKey,
  RECEIVED_BELOW_SHARE,
  tenderFor,
  withMethod,
  withReceived,
  type Tender,
} from './tenders';

it('adds cash up to what remains and keeps what was handed over', () => {
  expect(tenderFor('CASH', 20000, 12550)).toEqual({ paymentType: 'CASH', amountMinor: 12550, tenderedMinor: 20000 });
  expect(tenderFor('CASH', 0, 12550)).toEqual({ paymentType: 'CASH', amountMinor: 12550, tenderedMinor: 12550 });
  expect(tenderFor('CASH', 5000, 12550)).toEqual({ paymentType: 'CASH', amountMinor: 5000, tenderedMinor: 5000 });
});

it('refuses a card for more than remains, and adds nothing once nothing remains', () => {
  expect(tenderFor('CARD', 15000, 12550)).toEqual({ refused: CARD_OVER_REMAINING });
  expect(tenderFor('MEAL_CARD', 0, 12550)).toEqual({ paymentType: 'MEAL_CARD', amountMinor: 12550 });
  expect(tenderFor('CARD', 100, 0)).toBeNull();
});

it('types kuruş on the keypad, at most nine digits', () => {
  const typed = ['1', '2', '5', '00', 'Sil', '0'].reduce(pressKey, '');
  expect(typed).toBe('12500');
  expect(pressKey('0', '0')).toBe('');
  expect(pressKey('123456789', '1')).toBe('123456789');
});

it('gives each person cash by default and takes the cash each one hands over', () => {
  const [first, second] = personTenders([3334, 3333]);
  expect(first).toEqual({ paymentType: 'CASH', amountMinor: 3334, tenderedMinor: 3334 });
  expect(withReceived(first, 5000)).toEqual({ paymentType: 'CASH', amountMinor: 3334, tenderedMinor: 5000 });
  expect(withReceived(second, 3000)).toEqual({ refused: RECEIVED_BELOW_SHARE });
  expect(withMethod({ paymentType: 'CASH', amountMinor: 3333, tenderedMinor: 5000 }, 'CARD')).toEqual({ paymentType: 'CARD', amountMinor: 3333 });
  expect(withMethod({ paymentType: 'CARD', amountMinor: 3333 }, 'CASH')).toEqual({ paymentType: 'CASH', amountMinor: 3333, tenderedMinor: 3333 });
});

it('marks what the device refused other than cash, so cash can take its place', () => {
  const card: Tender = { paymentType: 'CARD', amountMinor: 7000 };
  const cash: Tender = { paymentType: 'CASH', amountMinor: 3000, tenderedMinor: 5000 };
  const marked = markRefused([cash, card]);
  expect(marked).toEqual([cash, { ...card, declined: true }]);
  expect(liveTenders(marked)).toEqual([cash]);
  expect(markRefused([cash])).toEqual([cash]); // a cash-only payment stays for another try
});

it('guides the cashier by what remains', () => {
  const text = (payable: number, tenders: number, remaining: number, mode: 'ALL' | 'ITEMS' = 'ALL') =>
    guidance({ payable, tenders, remaining, mode }, (m) => `${m}`);
  expect(text(0, 0, 0, 'ITEMS')).toBe('Ödenecek ürünleri seçin.');
  expect(text(0, 0, 0)).toBe('Ödenecek bir şey kalmadı.');
  expect(text(100, 1, 40)).toBe('Kalan 40 için ödeme ekleyin.');
  expect(text(100, 2, -5)).toBe('Ödemeler tutarı aşıyor; birini silin.');
  expect(text(100, 1, 0)).toBe('');
});

it('charges an account the typed amount or what remains, and never more than remains', () => {
  expect(accountAmount(0, 12550)).toBe(12550);
  expect(accountAmount(5000, 12550)).toBe(5000);
  expect(accountAmount(15000, 12550)).toEqual({ refused: ACCOUNT_OVER_REMAINING });
  expect(accountAmount(0, 0)).toEqual({ refused: ACCOUNT_OVER_REMAINING });
});
