import { useCallback, useReducer } from 'react';
import type { KioskPersonView, ResultOf } from '../../common/api.gen';

export type Section = 'reports' | 'refund' | 'menu' | 'settings';
export type ZTaken = Extract<ResultOf<'kiosk.zReport'>, { ok: true }>;
export type RefundableSale = Extract<ResultOf<'kiosk.refundables'>, { ok: true }>['sales'][number];

export type StaffView =
  | { name: 'menu' }
  | { name: 'report' }
  | { name: 'z-confirm' }
  | { name: 'z-done'; z: ZTaken }
  | { name: 'fiscal-reports' }
  | { name: 'refunds' }
  | { name: 'refund'; sale: RefundableSale; businessDate: string }
  | { name: 'menu-edit' }
  | { name: 'log' }
  | { name: 'settings' };

interface StaffState {
  person: KioskPersonView | null;
  view: StaffView;
  note: string | null; // the menu's line for the outcome of the last action
}

type StaffAction = { type: 'signedIn'; person: KioskPersonView } | { type: 'open'; view: StaffView } | { type: 'back'; note?: string | null };

function reduce(state: StaffState, action: StaffAction): StaffState {
  switch (action.type) {
    case 'signedIn':
      return { person: action.person, view: { name: 'menu' }, note: null };
    case 'open':
      return { ...state, view: action.view };
    case 'back':
      return { ...state, view: { name: 'menu' }, note: action.note === undefined ? state.note : action.note };
  }
}

export const SECTION_OF: Partial<Record<StaffView['name'], Section>> = {
  report: 'reports',
  'z-confirm': 'reports',
  'z-done': 'reports',
  'fiscal-reports': 'reports',
  log: 'reports',
  refunds: 'refund',
  refund: 'refund',
  'menu-edit': 'menu',
  settings: 'settings',
};

/** Who is signed in on the staff area and which page they are on; the core holds the session itself. */
export function useStaffArea() {
  const [state, dispatch] = useReducer(reduce, { person: null, view: { name: 'menu' }, note: null });
  const signedIn = useCallback((person: KioskPersonView) => dispatch({ type: 'signedIn', person }), []);
  const open = useCallback((view: StaffView) => dispatch({ type: 'open', view }), []);
  const back = useCallback((note?: string | null) => dispatch({ type: 'back', note }), []);
  return { ...state, signedIn, open, back };
}

export type StaffArea = ReturnType<typeof useStaffArea>;
