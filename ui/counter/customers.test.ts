import { describe, expect, it } from 'vitest';
import { accountBalance, maskPhone, normalisePhone, type Account } from './customers';
import { money } from '../common/format';

describe('phone numbers', () => {
  it.each([
    ['0532 123 45 67', '+905321234567'],
    ['00905321234567', '+905321234567'],
    ['905321234567', '+905321234567'],
    ['5321234567', '+905321234567'],
    ['+49 30 1234567', '+49301234567'],
    ['4441234', '4441234'], // a short service number stays digits
    ['6321234567', '6321234567'], // not a Turkish subscriber prefix
  ])('%s is stored as %s', (typed, stored) => expect(normalisePhone(typed)).toBe(stored));

  it.each([
    ['+905321234567', '0532 *** 45 67'],
    ['05321234567', '0532 *** 45 67'],
    ['+491701234567', '********4567'],
  ])('%s is shown as %s', (phone, shown) => expect(maskPhone(phone)).toBe(shown));
});

describe('account balances', () => {
  const account = (balanceMinor: number, riskLimitMinor: number | null = null): Account => ({ id: 'a', title: 'Cari', balanceMinor, riskLimitMinor });
  it.each([
    [account(128450, 200000), '1.284,50 ₺ borçlu · limit 2.000,00 ₺'],
    [account(-15000), '150,00 ₺ alacaklı'],
    [account(0), 'bakiye yok'],
  ])('%o reads %s', (given, text) => expect(accountBalance(given, money)).toBe(text));
});
