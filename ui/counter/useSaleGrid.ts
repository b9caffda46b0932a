import { useEffect, useState } from 'react';
import type { Actions } from '../common/actions';

/** The page of the product grid that shows the products sold most. */
export const TOP_PAGE = 'top';

/**
 * The grid's page, kept across sales and the payment view: the quick page of the products sold
 * most, else the category last used. The quick page is read again between sales only, so it never
 * moves under the cashier's finger during one.
 */
export function useSaleGrid(actions: Actions, betweenSales: boolean) {
  const [page, setPage] = useState<string | null>(null);
  const [topIds, setTopIds] = useState<string[]>([]);
  useEffect(() => {
    if (!betweenSales) return;
    let live = true;
    void actions.read('counter.topProducts').then((answer) => {
      if (live && answer.ok) setTopIds(answer.productIds);
    });
    return () => {
      live = false;
    };
  }, [actions, betweenSales]);
  return { page, setPage, topIds };
}
