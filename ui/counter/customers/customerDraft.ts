// The customer form's draft and the hub record made from it. The core checks the billing number's
// check digits when it is saved.
import type { Customer, CustomerAddress } from '../customers';
import { normalisePhone } from '../customers';

export interface AddressDraft {
  id: string;
  label: string;
  line: string;
  district: string;
  city: string;
  directions: string;
}

export interface BillingDraft {
  kind: 'INDIVIDUAL' | 'COMPANY';
  taxNumber: string;
  taxOffice: string;
  title: string;
  city: string;
  district: string;
  address: string;
  email: string;
}

export interface CustomerDraft {
  id: string;
  fullName: string;
  phone: string;
  email: string;
  addresses: AddressDraft[];
  /** The address this order is delivered to. */
  delivery: number;
  wantsInvoice: boolean;
  billing: BillingDraft;
  notes: string;
  marketingConsent: boolean;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const orNull = (value: string) => (value.trim() === '' ? null : value.trim());

export function newAddress(first: boolean): AddressDraft {
  return { id: crypto.randomUUID(), label: first ? 'Ev' : 'İş', line: '', district: '', city: '', directions: '' };
}

/** A new customer's draft, or an existing one's with its id kept. */
export function draftOf(customer: (Customer & Record<string, unknown>) | null, phone = ''): CustomerDraft {
  const billing = (customer?.billing ?? null) as Record<string, unknown> | null;
  const addresses = (customer?.addresses ?? []).map((a: CustomerAddress) => ({
    id: a.id,
    label: a.label ?? '',
    line: a.line,
    district: a.district ?? '',
    city: a.city ?? '',
    directions: a.directions ?? '',
  }));
  return {
    id: customer?.id ?? crypto.randomUUID(),
    fullName: customer?.fullName ?? '',
    phone: customer?.phone ?? phone,
    email: text(customer?.email),
    addresses: addresses.length > 0 ? addresses : [newAddress(true)],
    delivery: 0,
    wantsInvoice: billing !== null,
    billing: {
      kind: billing?.kind === 'COMPANY' ? 'COMPANY' : 'INDIVIDUAL',
      taxNumber: text(billing?.taxNumber),
      taxOffice: text(billing?.taxOffice),
      title: text(billing?.title),
      city: text(billing?.city),
      district: text(billing?.district),
      address: text(billing?.address),
      email: text(billing?.email),
    },
    notes: text(customer?.notes),
    marketingConsent: customer?.marketingConsent === true,
  };
}

/** The record saved on the hub, and the id of the address this order goes to (none without one). */
export function recordOf(draft: CustomerDraft) {
  const kept = draft.addresses.filter((a) => a.line.trim().length >= 3);
  const marked = draft.addresses[draft.delivery];
  const addresses = kept.map((a) => ({
    id: a.id,
    label: orNull(a.label),
    line: a.line.trim(),
    district: orNull(a.district),
    city: orNull(a.city),
    directions: orNull(a.directions),
  }));
  const b = draft.billing;
  const billing = draft.wantsInvoice
    ? {
        kind: b.kind,
        taxNumber: b.taxNumber,
        taxOffice: orNull(b.taxOffice),
        title: orNull(b.title) ?? draft.fullName.trim(),
        city: orNull(b.city),
        district: orNull(b.district),
        address: orNull(b.address),
        email: orNull(b.email),
      }
    : null;
  return {
    customer: {
      id: draft.id,
      fullName: draft.fullName.trim(),
      phone: normalisePhone(draft.phone),
      email: orNull(draft.email),
      notes: orNull(draft.notes.slice(0, 500)),
      addresses,
      billing,
      marketingConsent: draft.marketingConsent,
    },
    addressId: kept.includes(marked) ? marked.id : (kept[0]?.id ?? null),
  };
}
