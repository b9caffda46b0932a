import type { Actions } from './actions';
import { ProductSide } from './ProductSide';
import { TicketSide } from './TicketSide';
import type { CounterData } from './useCounterData';

/** Products on one side, the open check on the other. */
export function SaleSection({ actions, data, now, onPay }: { actions: Actions; data: CounterData; now: Date; onPay: () => void }) {
  return (
    <div className="c-sale">
      {data.catalog ? (
        <ProductSide actions={actions} catalog={data.catalog} hiddenCategories={data.config.hiddenCategories ?? []} ticket={data.ticket} />
      ) : (
        <p className="c-placeholder">Menü henüz yüklenmedi.</p>
      )}
      <TicketSide actions={actions} ticket={data.ticket} board={data.board} notes={data.catalog?.notes ?? {}} now={now} onPay={onPay} />
    </div>
  );
}
