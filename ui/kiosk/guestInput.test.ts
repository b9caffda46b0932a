import { describe, expect, it } from 'vitest';
import { billingOf, draftOf, invoiceFault, kioskMoney, normalisePhone, titleCase, typeInvoice, typeName, typeTent, type InvoiceDraft } from './guestInput';

const typed = (keys: string[], type: (held: string, key: string) => string) => keys.reduce(type, '');

describe('what the guest types', () => {
  it('shows money as whole lira or with two decimals, Turkish style', () => {
    expect(kioskMoney(36000)).toBe('360 ₺');
    expect(kioskMoney(36050)).toBe('360,50 ₺');
    expect(kioskMoney(1234500)).toBe('12.345 ₺');
  });

  it.each([
    [['1', '0', '5', '7'], '105'],
    [['0', '0', '4'], '4'],
    [['9', '⌫', '8'], '8'],
    [['1', '2', 'C', '3'], '3'],
  ])('the stand pad turns %j into %s', (keys, number) => {
    expect(typed(keys, typeTent)).toBe(number);
  });

  it('keeps a name in title case the Turkish way, without extra spaces', () => {
    expect(titleCase(' ayşe  nur ')).toBe('Ayşe Nur');
    expect(titleCase('İSMAİL ırmak')).toBe('İsmail Irmak');
    expect(typed([' ', 'A', ' ', ' '], typeName)).toBe('A  ');
    expect(typeName('X'.repeat(30), 'Y')).toHaveLength(30);
  });

  it.each([
    ['0532 123 45 67', '+905321234567'],
    ['0216 123 45 67', '+902161234567'],
    ['905321234567', '+905321234567'],
    ['00905321234567', '+905321234567'],
    ['+49 170 1234567', '+491701234567'],
    ['12345', '12345'],
  ])('normalises the phone %s to %s', (phone, normal) => {
    expect(normalisePhone(phone)).toBe(normal);
  });
});

describe('the invoice form', () => {
  const valid: InvoiceDraft = {
    kind: 'COMPANY',
    taxNumber: '1234567890',
    title: 'Kuvel Gıda A.Ş.',
    taxOffice: 'Kadıköy',
    city: 'İstanbul',
    district: 'Kadıköy',
    address: '',
    phone: '0532 123 45 67',
    email: '',
    delivery: 'SMS',
  };

  it.each<[string, Partial<InvoiceDraft>, string | null]>([
    ['a valid company', {}, null],
    ['a company without tax office', { taxOffice: ' ' }, 'inv.required'],
    ['a blank district', { district: '' }, 'inv.required'],
    ['a short tax number', { taxNumber: '12345' }, 'inv.badVkn'],
    ['an individual number starting with 0', { kind: 'INDIVIDUAL', taxNumber: '01234567890' }, 'inv.badTckn'],
    ['a landline for SMS', { phone: '0216 123 45 67' }, 'inv.badPhone'],
    ['an e-mail without domain', { delivery: 'EMAIL', email: 'ayse@' }, 'inv.badEmail'],
  ])('%s', (_, change, fault) => {
    expect(invoiceFault({ ...valid, ...change })).toBe(fault);
  });

  it('stores the trimmed fields and the normalised phone, and reads them back', () => {
    const billing = billingOf({ ...valid, title: '  Kuvel Gıda A.Ş. ' });
    expect(billing).toEqual({
      kind: 'COMPANY',
      taxNumber: '1234567890',
      title: 'Kuvel Gıda A.Ş.',
      taxOffice: 'Kadıköy',
      city: 'İstanbul',
      district: 'Kadıköy',
      sendTo: 'SMS',
      phone: '+905321234567',
    });
    expect(draftOf(billing).phone).toBe('05321234567');
  });

  it('takes only digits into the tax number, up to its length, and lower-cases the e-mail', () => {
    expect(typeInvoice({ ...valid, taxNumber: '123' }, 'taxNumber', 'A')).toBe('123');
    expect(typeInvoice({ ...valid, taxNumber: '1234567890' }, 'taxNumber', '1')).toBe('1234567890');
    expect(typeInvoice({ ...valid, email: 'AYSE' }, 'email', 'I')).toBe('AYSEi');
  });
});
