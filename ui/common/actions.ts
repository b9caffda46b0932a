import type { MethodName, ParamsArgs } from './api.gen';
import { guarded, request, type Answer, type AskApproval, type CounterBridge } from './counterApi';
import type { Notify } from './notice';

/** How the counter's parts act on the core: one place that asks for approval and reports. */
export interface Actions {
  bridge: CounterBridge;
  notify: Notify;
  /**
   * Runs `method` (with the approval dialog when the core asks for a second person), shows a
   * refusal as a `bad` notice, and reads the ticket again afterwards.
   */
  run<M extends MethodName>(method: M, ...params: ParamsArgs<M>): Promise<Answer<M>>;
  /** The same without the notice: for views that show the refusal themselves. */
  quiet<M extends MethodName>(method: M, ...params: ParamsArgs<M>): Promise<Answer<M>>;
  /** A read that changes nothing. */
  read<M extends MethodName>(method: M, ...params: ParamsArgs<M>): Promise<Answer<M>>;
  refresh(): Promise<void>;
  /** The same actions, whose approval dialog names `subject`: what is approved ("Kaşarlı Tost · İndirim 15,00 ₺"). */
  about(subject: string | undefined): Actions;
}

export function createActions(bridge: CounterBridge, ask: AskApproval, notify: Notify, refresh: () => Promise<void>, subject?: string): Actions {
  const askAbout: AskApproval = subject === undefined ? ask : (request) => ask({ ...request, subject });
  const quiet = async <M extends MethodName>(method: M, ...params: ParamsArgs<M>) => {
    const result = await guarded(bridge, askAbout, method, ...params);
    await refresh();
    return result;
  };
  return {
    bridge,
    notify,
    quiet,
    async run<M extends MethodName>(method: M, ...params: ParamsArgs<M>) {
      const result = await quiet(method, ...params);
      if (!result.ok && 'message' in result && typeof result.message === 'string') notify('bad', result.message);
      return result;
    },
    read: (method, ...params) => request(bridge, method, ...params),
    refresh,
    about: (named) => createActions(bridge, ask, notify, refresh, named),
  };
}
