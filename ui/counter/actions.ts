import { guarded, request, type AskApproval, type CounterBridge } from './counterApi';
import type { Notify } from './notice';
import type { Result } from './types';

/** How the counter's parts act on the core: one place that asks for approval and reports. */
export interface Actions {
  bridge: CounterBridge;
  notify: Notify;
  /**
   * Runs `method` (with the approval dialog when the core asks for a second person, which names
   * `subject`: what is approved), shows a refusal as a `bad` notice, and reads the ticket again.
   */
  run<T extends object = Record<string, unknown>>(method: string, params?: Record<string, unknown>, subject?: string): Promise<Result<T>>;
  /** The same without the notice: for views that show the refusal themselves. */
  quiet<T extends object = Record<string, unknown>>(method: string, params?: Record<string, unknown>, subject?: string): Promise<Result<T>>;
  /** A read that changes nothing. */
  read<T extends object = Record<string, unknown>>(method: string, params?: Record<string, unknown>): Promise<Result<T>>;
  refresh(): Promise<void>;
}

export function createActions(bridge: CounterBridge, ask: AskApproval, notify: Notify, refresh: () => Promise<void>): Actions {
  const quiet = async <T extends object>(method: string, params: Record<string, unknown> = {}, subject?: string) => {
    const result = await guarded<T>(bridge, ask, method, params, subject);
    await refresh();
    return result;
  };
  return {
    bridge,
    notify,
    quiet,
    async run<T extends object>(method: string, params: Record<string, unknown> = {}, subject?: string) {
      const result = await quiet<T>(method, params, subject);
      if (!result.ok) notify('bad', result.message);
      return result;
    },
    read: (method, params = {}) => request(bridge, method, params),
    refresh,
  };
}
