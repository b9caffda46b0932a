import { describe, expect, it } from 'vitest';
import { draftOf, newAddress, recordOf } from './customerDraft';

function draftWith(lines: string[], delivery: number) {
  const draft = draftOf(null, '0532 123 45 67');
  draft.fullName = '  Deniz Aksoy ';
  draft.addresses = lines.map((line, at) => ({ ...newAddress(at === 0), line }));
  draft.delivery = delivery;
  return draft;
}

describe('the customer record saved from the form', () => {
  it.each([
    { lines: ['Moda Cad. 12', 'Bağdat Cad. 200'], delivery: 1, kept: ['Moda Cad. 12', 'Bağdat Cad. 200'], to: 'Bağdat Cad. 200' },
    // The marked address is too short to keep: the order goes to the first kept one.
    { lines: ['Moda Cad. 12', 'ab'], delivery: 1, kept: ['Moda Cad. 12'], to: 'Moda Cad. 12' },
    { lines: ['  '], delivery: 0, kept: [], to: null },
  ])('keeps addresses of 3 characters or more and picks $to', ({ lines, delivery, kept, to }) => {
    const { customer, addressId } = recordOf(draftWith(lines, delivery));
    expect(customer.addresses.map((a) => a.line)).toEqual(kept);
    expect(customer.addresses.find((a) => a.id === addressId)?.line ?? null).toBe(to);
  });

  it('fills empty fields with null, normalises the phone and titles the invoice with the name', () => {
    const draft = draftWith(['Moda Cad. 12'], 0);
    draft.wantsInvoice = true;
    draft.billing = { ...draft.billing, kind: 'COMPANY', taxNumber: '1234567890', taxOffice: ' ' };
    const { customer } = recordOf(draft);
    expect(customer.fullName).toBe('Deniz Aksoy');
    expect(customer.phone).toBe('+905321234567');
    expect(customer.email).toBeNull();
    expect(customer.addresses[0]).toMatchObject({ label: 'Ev', district: null, city: null, directions: null });
    expect(customer.billing).toMatchObject({ kind: 'COMPANY', taxNumber: '1234567890', taxOffice: null, title: 'Deniz Aksoy' });
  });

  it('keeps the id of the customer being edited', () => {
    const draft = draftOf({ id: 'c-1', fullName: 'Deniz Aksoy', phone: '+905321234567', addresses: [], billing: null });
    expect(recordOf(draft).customer.id).toBe('c-1');
    expect(draft.wantsInvoice).toBe(false);
  });
});
