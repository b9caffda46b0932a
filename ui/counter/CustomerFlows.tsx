import { useState } from 'react';
import type { Actions } from '../common/actions';
import { CustomerDialog } from './CustomerDialog';
import type { Customer } from './customers';
import { PickupDialog } from './PickupDialog';

/** A pick-up: the customer (found, or saved new), then the time; the check opens in the core. */
export function PickupFlow({
  actions,
  customer,
  initialText,
  onDone,
}: {
  actions: Actions;
  customer: Customer | null;
  initialText?: string;
  onDone: (opened: boolean) => void;
}) {
  const [chosen, setChosen] = useState<Customer | null>(customer);
  if (!chosen)
    return <CustomerDialog actions={actions} title="Gel-al: müşteri" initialText={initialText} onPick={(picked) => setChosen(picked)} onCancel={() => onDone(false)} />;
  return (
    <PickupDialog
      name={chosen.fullName}
      onChoose={async (when) => {
        const opened = await actions.run('session.pickup', { customer: chosen, ...when });
        onDone(opened.ok);
      }}
      onCancel={() => onDone(false)}
    />
  );
}

/** A delivery check for the customer, to the address chosen, else their first one. */
export async function openDelivery(actions: Actions, customer: Customer, addressId: string | null): Promise<boolean> {
  await actions.run('session.release');
  const opened = await actions.run('session.open', { serviceType: 'DELIVERY', pickupName: customer.fullName });
  if (!opened.ok) return false;
  const attached = await actions.run('session.customer', { customer, addressId: addressId ?? customer.addresses?.[0]?.id ?? null });
  return attached.ok;
}
