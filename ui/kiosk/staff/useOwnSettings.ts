import { useCallback, useEffect, useReducer } from 'react';
import type { OwnSettings } from '../../common/api.gen';
import type { KioskApi } from '../kioskTypes';

type Json = unknown;
export interface Look {
  slides: string[];
  slideSeconds: number;
  payments: string[];
  mealCards?: unknown;
  welcome?: unknown;
  [other: string]: Json;
}
/** A new PIN, the store's (null), or the kiosk's own left as it is (absent). */
export type PinChoice = { kind: 'keep' } | { kind: 'store' } | { kind: 'new'; pin: string };

interface OwnState {
  loaded: OwnSettings | null;
  failure: string | null;
  look: Look | null;
  flow: Record<string, Json>; // flow key → value (the kiosk's own, else the store's)
  pin: PinChoice;
  uploaded: string[];
  result: string | null;
}

type OwnAction =
  | { type: 'loaded'; settings: OwnSettings }
  | { type: 'failed'; message: string }
  | { type: 'look'; look: Look }
  | { type: 'flow'; key: string; value: Json }
  | { type: 'pin'; pin: PinChoice }
  | { type: 'uploaded'; url: string }
  | { type: 'storeValues' }
  | { type: 'reset' }
  | { type: 'result'; message: string };

function lookOf(settings: OwnSettings): Look {
  const base = (settings.own ?? settings.storeLook ?? {}) as Partial<Look>;
  return { ...base, slides: base.slides ?? [], slideSeconds: base.slideSeconds ?? 6, payments: base.payments ?? ['CARD'] } as Look;
}

function flowOf(settings: OwnSettings, storeOnly = false): Record<string, Json> {
  const flow: Record<string, Json> = {};
  for (const [key, pair] of Object.entries(settings.flow as Record<string, { own: Json; store: Json }>)) {
    flow[key] = !storeOnly && pair.own !== null && pair.own !== undefined ? pair.own : pair.store;
  }
  return flow;
}

function reduce(state: OwnState, action: OwnAction): OwnState {
  switch (action.type) {
    case 'loaded':
      return { ...state, loaded: action.settings, failure: null, look: lookOf(action.settings), flow: flowOf(action.settings), pin: { kind: 'keep' } };
    case 'failed':
      return { ...state, failure: action.message };
    case 'look':
      return { ...state, look: action.look, result: null };
    case 'flow':
      return { ...state, flow: { ...state.flow, [action.key]: action.value }, result: null };
    case 'pin':
      return { ...state, pin: action.pin, result: null };
    case 'uploaded':
      return { ...state, uploaded: [...state.uploaded, action.url], look: state.look && { ...state.look, slides: [...state.look.slides, action.url] }, result: null };
    case 'storeValues':
      if (!state.loaded) return state;
      return { ...state, look: lookOf({ ...state.loaded, own: null }), flow: flowOf(state.loaded, true), pin: { kind: 'store' }, result: null };
    case 'reset':
      return state.loaded ? reduce({ ...state, result: null }, { type: 'loaded', settings: state.loaded }) : state;
    case 'result':
      return { ...state, result: action.message };
  }
}

const same = (a: Json, b: Json) => JSON.stringify(a) === JSON.stringify(b);

/** The kiosk's own look and flow as the hub keeps them, edited here and saved in one go. */
export function useOwnSettings(api: KioskApi) {
  const [state, dispatch] = useReducer(reduce, { loaded: null, failure: null, look: null, flow: {}, pin: { kind: 'keep' }, uploaded: [], result: null });

  const load = useCallback(async () => {
    const answer = await api.call('kiosk.own');
    if (answer.ok) dispatch({ type: 'loaded', settings: answer });
    else dispatch({ type: 'failed', message: answer.message });
  }, [api]);
  useEffect(() => {
    void load();
  }, [load]);

  const changed =
    state.loaded !== null && (!same(state.look, lookOf(state.loaded)) || !same(state.flow, flowOf(state.loaded)) || state.pin.kind !== 'keep');

  const save = async () => {
    const flow: Record<string, Json> = { ...state.flow };
    if (state.pin.kind === 'store') flow['kiosk.staff_pin'] = null;
    if (state.pin.kind === 'new') flow['kiosk.staff_pin'] = state.pin.pin;
    const answer = await api.call('kiosk.saveOwn', { look: state.look as never, flow: flow as never });
    dispatch({ type: 'result', message: answer.message });
    if (answer.ok) await load();
  };
  const upload = async (data: string) => {
    const answer = await api.call('kiosk.uploadImage', { mime: 'image/jpeg', data });
    if (answer.ok) dispatch({ type: 'uploaded', url: answer.url });
    else dispatch({ type: 'result', message: answer.message });
  };

  return { ...state, changed, dispatch, save, upload };
}
