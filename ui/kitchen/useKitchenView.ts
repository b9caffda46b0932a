// The view a kitchen screen draws, as the core worked it out: asked again whenever the core says
// the checks changed, and every second so that ages and the clock move.
import { useEffect, useState } from 'react';
import type { ApiClient, ResultOf } from '../common/api.gen';

type ViewMethod = 'kitchen.station' | 'kitchen.expo' | 'kitchen.board';
type ViewOf<M extends ViewMethod> = Extract<ResultOf<M>, { ok: true }>;

export const TICK_MS = 1000;

// The view methods take no params, which the generic call cannot see for a method named by a type parameter.
const ask = <M extends ViewMethod>(api: ApiClient, method: M) => (api.call as (name: M) => Promise<ResultOf<M>>)(method);

export function useKitchenView<M extends ViewMethod>(api: ApiClient, method: M): ViewOf<M> | null {
  const [view, setView] = useState<ViewOf<M> | null>(null);

  useEffect(() => {
    let stopped = false;
    let running = false;
    let again = false;
    // One question at a time; a change that comes meanwhile asks once more right after it.
    const refresh = () => {
      if (running) {
        again = true;
        return;
      }
      running = true;
      ask(api, method).then(
        (answer) => {
          if (!stopped && answer.ok) setView(answer as ViewOf<M>);
        },
        () => undefined, // the last view stays until the core answers again
      ).finally(() => {
        running = false;
        if (again && !stopped) {
          again = false;
          refresh();
        }
      });
    };
    refresh();
    const stop = api.subscribe('kitchen.changed', refresh);
    const timer = setInterval(refresh, TICK_MS);
    return () => {
      stopped = true;
      stop();
      clearInterval(timer);
    };
  }, [api, method]);

  return view;
}
