import type { Actions } from '../common/actions';
import type { Account, Customer } from './customers';

export async function attachCustomer(actions: Actions, customer: Customer, addressId: string | null) {
  const result = await actions.run('session.customer', { customer, addressId });
  if (result.ok) actions.notify('ok', `${customer.fullName} adisyona eklendi${customer.billing ? '; kapanınca e-belge kesilecek' : ''}`);
}

export async function attachAccount(actions: Actions, account: Account) {
  const result = await actions.run('session.account', { account });
  if (result.ok)
    actions.notify('ok', `${account.title} (cari) adisyona eklendi; veresiye bu cariye yazılır${account.taxNumber ? ', fatura bu cari adına kesilir' : ''}`);
}

/** Who the check is for: name, address and directions, billing title with its tax number. */
export function CustomerBlock({ customer }: { customer: Record<string, unknown> }) {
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
