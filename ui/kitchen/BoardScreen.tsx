import type { ApiClient } from '../common/api.gen';
import { useKitchenView } from './useKitchenView';

/** The guests' board: order numbers being prepared, and those ready for pick-up. */
export function BoardScreen({ api }: { api: ApiClient }) {
  const view = useKitchenView(api, 'kitchen.board');
  return (
    <main className="k-board">
      <section className="k-board-side" aria-label="Hazırlanıyor">
        <h1>Hazırlanıyor</h1>
        <ul className="k-board-numbers">
          {(view?.preparing ?? []).map((number) => (
            <li key={number}>{number}</li>
          ))}
        </ul>
      </section>
      <section className="k-board-side k-board-ready" aria-label="Hazır · Teslim alabilirsiniz">
        <h1>Hazır · Teslim alabilirsiniz</h1>
        <ul className="k-board-numbers">
          {(view?.ready ?? []).map((order) => (
            <li key={order.displayNumber}>
              {order.displayNumber}
              {order.pickupName && <span className="k-board-name">{order.pickupName}</span>}
            </li>
          ))}
        </ul>
      </section>
    </main>
  );
}
