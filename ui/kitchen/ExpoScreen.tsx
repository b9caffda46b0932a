import type { ApiClient, ExpoOrder, LinkStatus } from '../common/api.gen';
import { minutesSeconds } from './format';
import { Lane } from './Lane';
import { TopBar } from './TopBar';
import { useKitchenView } from './useKitchenView';
import { useSending } from './useSending';

function OrderHead({ order }: { order: ExpoOrder }) {
  return (
    <>
      <header className="k-card-head">
        <span className="k-number">#{order.displayNumber}</span>
        {order.chips.length > 0 && <span className="k-age">{minutesSeconds(order.ageSeconds)}</span>}
      </header>
      <p className="k-where">
        {order.where}
        {order.pickupName && <span className="k-name"> · {order.pickupName}</span>}
      </p>
    </>
  );
}

/** The pass: each order's progress over the stations, and the ready orders to hand over. */
export function ExpoScreen({ api, link, now }: { api: ApiClient; link: LinkStatus | null; now: Date }) {
  const view = useKitchenView(api, 'kitchen.expo');
  const { busy, send } = useSending();
  return (
    <div className="k-screen">
      <TopBar title="EXPO · TESLİM" link={link} now={now} />
      <main className="k-expo">
        <Lane title="Hazırlanıyor" count={view?.preparing.length ?? 0} empty="Mutfakta sipariş yok">
          {(view?.preparing ?? []).map((order) => (
            <article
              key={order.checkId}
              className={`k-card k-level-${order.level.toLowerCase()} k-kind-${order.kind}`}
              aria-label={`Sipariş ${order.displayNumber}`}
              data-level={order.level}
            >
              <OrderHead order={order} />
              <ul className="k-chips" aria-label="İstasyonlar">
                {order.chips.map((chip, i) => (
                  <li key={i} className={`k-station-chip${chip.ready ? ' k-ready' : ''}${chip.busy ? ' k-busy' : ''}`}>
                    {chip.ready ? `✓ ${chip.station}` : chip.station}
                  </li>
                ))}
              </ul>
              <p className="k-summary">{order.summary}</p>
            </article>
          ))}
        </Lane>
        <Lane title="Hazır" count={view?.ready.length ?? 0} empty="Hazır sipariş yok" className="k-lane-ready">
          {(view?.ready ?? []).map((order) => (
            <article key={order.checkId} className={`k-card k-kind-${order.kind}`} aria-label={`Sipariş ${order.displayNumber}`}>
              <OrderHead order={{ ...order, chips: [] }} />
              <p className="k-summary">{order.summary}</p>
              <button
                type="button"
                className="k-act"
                disabled={busy.has(order.checkId)}
                onClick={() => send(order.checkId, () => api.call('kitchen.handOver', { checkId: order.checkId }))}
              >
                {order.handOver}
              </button>
            </article>
          ))}
        </Lane>
      </main>
    </div>
  );
}
