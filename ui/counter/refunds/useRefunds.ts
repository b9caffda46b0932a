import { useCallback, useEffect, useReducer } from 'react';
import type { RefundableCheck, RefundDetail } from '../../common/api.gen';
import type { Actions } from '../../common/actions';

export interface RefundsScreen {
  text: string;
  checks: RefundableCheck[] | null;
  days: number;
  detail: RefundDetail | null;
  paymentId: string | null;
  lineIds: string[];
  inCash: boolean;
  busy: boolean;
  /** A refusal stays on screen until the next action. */
  error: string | null;
}

type Step =
  | { type: 'text'; text: string }
  | { type: 'listed'; checks: RefundableCheck[]; days: number }
  | { type: 'detail'; detail: RefundDetail | null; keepChoice?: boolean }
  | { type: 'charge'; paymentId: string }
  | { type: 'line'; lineId: string }
  | { type: 'inCash'; inCash: boolean }
  | { type: 'busy' }
  | { type: 'failed'; message: string }
  | { type: 'refunded' };

const START: RefundsScreen = { text: '', checks: null, days: 7, detail: null, paymentId: null, lineIds: [], inCash: false, busy: false, error: null };

export function refundsReducer(state: RefundsScreen, step: Step): RefundsScreen {
  switch (step.type) {
    case 'text':
      return { ...state, text: step.text };
    case 'listed':
      return { ...state, checks: step.checks, days: step.days };
    case 'detail': {
      if (step.keepChoice && step.detail) return { ...state, detail: step.detail };
      const first = step.detail?.charges[0];
      return { ...state, detail: step.detail, paymentId: first?.paymentId ?? null, lineIds: [], inCash: false, error: null };
    }
    case 'charge':
      return { ...state, paymentId: step.paymentId, inCash: false, error: null };
    case 'line':
      return {
        ...state,
        error: null,
        lineIds: state.lineIds.includes(step.lineId) ? state.lineIds.filter((id) => id !== step.lineId) : [...state.lineIds, step.lineId],
      };
    case 'inCash':
      return { ...state, inCash: step.inCash };
    case 'busy':
      return { ...state, busy: true, error: null };
    case 'failed':
      return { ...state, busy: false, error: step.message };
    case 'refunded':
      return { ...state, busy: false, lineIds: [], error: null };
  }
}

/** The refundable checks of the last days, the chosen one's charges and lines, and the refund. */
export function useRefunds(actions: Actions) {
  const [state, dispatch] = useReducer(refundsReducer, START);

  const list = useCallback(
    async (text: string) => {
      const read = await actions.read('refunds.list', { text });
      if (read.ok) dispatch({ type: 'listed', checks: read.checks, days: read.days });
      else dispatch({ type: 'failed', message: read.message });
    },
    [actions],
  );

  useEffect(() => void list(state.text), [list, state.text]);

  const open = async (checkId: string, lineIds: string[] = [], keepChoice = false) => {
    const read = await actions.read('refunds.detail', { checkId, lineIds });
    if (read.ok) dispatch({ type: 'detail', detail: read, keepChoice });
    else dispatch({ type: 'detail', detail: null });
    return read.ok;
  };

  // The button's amount is the value the core gives the selected lines.
  const { detail, lineIds } = state;
  const checkId = detail?.checkId;
  useEffect(() => {
    if (checkId) void open(checkId, lineIds, true);
  }, [checkId, lineIds]);

  return {
    state,
    search: (text: string) => dispatch({ type: 'text', text }),
    open: (checkId: string) => void open(checkId),
    charge: (paymentId: string) => dispatch({ type: 'charge', paymentId }),
    line: (lineId: string) => dispatch({ type: 'line', lineId }),
    inCash: (inCash: boolean) => dispatch({ type: 'inCash', inCash }),
    async refund() {
      if (!detail || !state.paymentId) return;
      const charge = detail.charges.find((c) => c.paymentId === state.paymentId);
      dispatch({ type: 'busy' });
      const done = await actions.quiet('refunds.refund', {
        checkId: detail.checkId,
        paymentId: state.paymentId,
        lineIds: state.lineIds,
        inCash: charge?.cashChoice ? state.inCash : undefined,
      });
      if (!done.ok) {
        dispatch({ type: 'failed', message: done.message });
        return;
      }
      dispatch({ type: 'refunded' });
      actions.notify('ok', done.message);
      if (!(await open(detail.checkId))) dispatch({ type: 'detail', detail: null });
      await list(state.text);
    },
  };
}
