import type { Actions } from '../common/actions';
import type { LastSale } from './EmptyTicket';
import { ProductSide, type GridPage } from './ProductSide';
import { TicketSide } from './TicketSide';
import type { CounterData } from './useCounterData';

/** Products on one side, the open check on the other. */
export function SaleSection({
  actions,
  data,
  now,
  grid,
  lastSale,
  onAdded,
  onPay,
}: {
  actions: Actions;
  data: CounterData;
  now: Date;
  grid: GridPage;
  lastSale: LastSale | null;
  onAdded: () => void;
  onPay: () => void;
}) {
  return (
    <div className="c-sale">
      {data.catalog ? (
        <ProductSide
          actions={actions}
          catalog={data.catalog}
          hiddenCategories={data.config.hiddenCategories ?? []}
          ticket={data.ticket}
          grid={grid}
          onAdded={onAdded}
        />
      ) : (
        <p className="c-placeholder">Menü henüz yüklenmedi.</p>
      )}
      <TicketSide actions={actions} ticket={data.ticket} board={data.board} notes={data.catalog?.notes ?? {}} now={now} lastSale={lastSale} onPay={onPay} />
    </div>
  );
}
