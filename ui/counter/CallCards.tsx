import { useEffect, useState } from 'react';
import type { Actions } from '../common/actions';
import type { IncomingCall } from './calls';
import { CustomerDialog } from './CustomerDialog';
import { openDelivery, PickupFlow } from './CustomerFlows';
import { maskPhone, type Customer } from './customers';

/** One card per incoming call, with the caller when the hub knows the number. */
export function CallCards({
  actions,
  calls,
  onDismiss,
  onOpened,
}: {
  actions: Actions;
  calls: IncomingCall[];
  onDismiss: (seq: number) => void;
  onOpened: () => void;
}) {
  if (calls.length === 0) return null;
  return (
    <aside className="c-calls" aria-label="Gelen aramalar">
      {calls.map((call) => (
        <CallCard key={call.seq} actions={actions} call={call} onDismiss={() => onDismiss(call.seq)} onOpened={onOpened} />
      ))}
    </aside>
  );
}

type Flow = 'delivery' | 'pickup' | null;

function CallCard({ actions, call, onDismiss, onOpened }: { actions: Actions; call: IncomingCall; onDismiss: () => void; onOpened: () => void }) {
  const [customer, setCustomer] = useState<Customer | null | undefined>(undefined); // undefined: still looking
  const [flow, setFlow] = useState<Flow>(null);

  useEffect(() => {
    let live = true;
    void actions.read('counter.customers', { text: call.phone }).then((found) => {
      if (live) setCustomer(found.ok ? ((found.customers[0] as Customer | undefined) ?? null) : null); // the hub's records, passed on as they are
    });
    return () => {
      live = false;
    };
  }, [actions, call.phone]);

  const delivered = async (chosen: Customer, addressId: string | null) => {
    setFlow(null);
    if (await openDelivery(actions, chosen, addressId)) {
      onDismiss();
      onOpened();
    }
  };

  const address = customer?.addresses?.[0];
  return (
    <div className="c-call" role="group" aria-label={`Gelen arama ${maskPhone(call.phone)}`}>
      <b>GELEN ARAMA{call.line != null && call.line !== '' ? ` · Hat ${call.line}` : ''}</b>
      <span>{maskPhone(call.phone)}</span>
      {customer === undefined && <small>…</small>}
      {customer === null && <small>Kayıtlı müşteri değil</small>}
      {customer && (
        <>
          <span>
            {customer.fullName}
            {customer.orderCount ? ` · ${customer.orderCount}. sipariş` : ''}
          </span>
          {address && <small>{address.line}</small>}
        </>
      )}
      <div className="c-row">
        {customer ? (
          <button type="button" onClick={() => void delivered(customer, null)}>
            Paket servis
          </button>
        ) : (
          <button type="button" disabled={customer === undefined} onClick={() => setFlow('delivery')}>
            Müşteri kaydet · paket
          </button>
        )}
        <button type="button" disabled={customer === undefined} onClick={() => setFlow('pickup')}>
          Gel-al
        </button>
        <button type="button" onClick={onDismiss}>
          Kapat
        </button>
      </div>
      {flow === 'delivery' && (
        <CustomerDialog actions={actions} title="Müşteri kaydet · paket" initialText={call.phone} onPick={(chosen, addressId) => void delivered(chosen, addressId)} onCancel={() => setFlow(null)} />
      )}
      {flow === 'pickup' && (
        <PickupFlow
          actions={actions}
          customer={customer ?? null}
          initialText={call.phone}
          onDone={(opened) => {
            setFlow(null);
            if (opened) {
              onDismiss();
              onOpened();
            }
          }}
        />
      )}
    </div>
  );
}
