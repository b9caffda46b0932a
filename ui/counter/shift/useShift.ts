import { useCallback, useEffect, useReducer } from 'react';
import type { ShiftView } from '../../common/api.gen';
import type { Actions } from '../../common/actions';
import type { Answer } from '../../common/counterApi';

export type Counts = Record<string, number>;
type Mode = 'overview' | 'opening' | 'closing';

export interface ShiftScreen {
  loading: boolean;
  /** The open shift of this counter; null when there is none. */
  shift: ShiftView | null;
  mode: Mode;
  /** The pieces counted so far: kept until the shift action that used them succeeds. */
  counts: Counts;
  /** The shift this counter closed last, with the hub's expected and counted cash. */
  closed: ShiftView | null;
  busy: boolean;
  error: string | null;
}

type Step =
  | { type: 'loaded'; shift: ShiftView | null }
  | { type: 'failed'; message: string }
  | { type: 'busy' }
  | { type: 'mode'; mode: Mode }
  | { type: 'piece'; denomination: number; delta: number }
  | { type: 'done'; shift: ShiftView | null; closed?: ShiftView; keepCounts?: boolean };

const START: ShiftScreen = { loading: true, shift: null, mode: 'overview', counts: {}, closed: null, busy: false, error: null };

export function shiftReducer(state: ShiftScreen, step: Step): ShiftScreen {
  switch (step.type) {
    case 'loaded':
      return { ...state, loading: false, busy: false, error: null, shift: step.shift };
    case 'failed':
      return { ...state, loading: false, busy: false, error: step.message };
    case 'busy':
      return { ...state, busy: true, error: null };
    case 'mode':
      return { ...state, mode: step.mode, closed: step.mode === 'opening' ? null : state.closed, error: null };
    case 'piece': {
      const key = String(step.denomination);
      return { ...state, counts: { ...state.counts, [key]: Math.max(0, (state.counts[key] ?? 0) + step.delta) } };
    }
    case 'done':
      return {
        ...state,
        busy: false,
        error: null,
        shift: step.shift,
        mode: 'overview',
        counts: step.keepCounts ? state.counts : {},
        closed: step.closed ?? state.closed,
      };
  }
}

/** The counter's shift as the hub holds it, and the section's steps: count and open, move cash, count and close. */
export function useShift(actions: Actions) {
  const [state, dispatch] = useReducer(shiftReducer, START);

  const load = useCallback(async () => {
    const read = await actions.read('shift.current');
    dispatch(read.ok ? { type: 'loaded', shift: read.shift } : { type: 'failed', message: read.message });
  }, [actions]);

  useEffect(() => void load(), [load]);

  const finish = (answer: Answer<'shift.open'>, after: (shift: ShiftView | null) => Step) => {
    if (!answer.ok) {
      dispatch({ type: 'failed', message: answer.message });
      return false;
    }
    dispatch(after(answer.shift));
    if (answer.message) actions.notify('ok', answer.message);
    return true;
  };

  return {
    state,
    count: (mode: Mode) => dispatch({ type: 'mode', mode }),
    piece: (denomination: number, delta: number) => dispatch({ type: 'piece', denomination, delta }),
    async open() {
      dispatch({ type: 'busy' });
      finish(await actions.read('shift.open', { counts: state.counts }), (shift) => ({ type: 'done', shift }));
    },
    async close() {
      dispatch({ type: 'busy' });
      finish(await actions.read('shift.close', { counts: state.counts }), (shift) => ({ type: 'done', shift: null, closed: shift ?? undefined }));
    },
    async move(kind: 'PAY_IN' | 'PAY_OUT', amount: string, reason: string) {
      dispatch({ type: 'busy' });
      return finish(await actions.read('shift.movement', { kind, amount, reason }), (shift) => ({ type: 'done', shift, keepCounts: true }));
    },
  };
}
