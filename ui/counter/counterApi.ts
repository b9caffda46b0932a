// The counter's calls into the core: every answer becomes a result record, and a guarded action
// that needs a second person goes through the approval dialog and is asked again with that PIN.
import type { Bridge } from '../common/bridge';
import type { Failure, Result } from './types';

export type CounterBridge = Pick<Bridge, 'call' | 'subscribe'>;

/** Shown instead of any failure that is not the core's own refusal. */
export const UNREACHABLE = 'İşlem yapılamadı: kasa çekirdeğine ulaşılamadı.';
export const NOT_APPROVED = 'İşlem onaylanmadı.';

export interface ApprovalRequest {
  permission: string;
  message: string;
  /** What is approved, as the cashier asked it: "Kaşarlı Tost · İndirim 15,00 ₺". */
  subject?: string;
  /** Runs the action again with the approving PIN. */
  submit: (pin: string) => Promise<Result<Record<string, unknown>>>;
}

/** Shows the approval dialog; answers the approved result, or the refusal once it is cancelled. */
export type AskApproval = (request: ApprovalRequest) => Promise<Result<Record<string, unknown>>>;

/** `method` as a result record; a lost bridge or an unexpected error becomes a fixed refusal. */
export async function request<T extends object = Record<string, unknown>>(
  bridge: CounterBridge,
  method: string,
  params: Record<string, unknown> = {},
): Promise<Result<T>> {
  try {
    const answer = await bridge.call<Result<T> | null>(method, params);
    if (answer && typeof answer === 'object' && 'ok' in answer) return answer;
    return { ok: true, ...(answer ?? {}) } as Result<T>;
  } catch (error) {
    console.error(`${method} failed`, error);
    return { ok: false, message: UNREACHABLE };
  }
}

/** Like `request`, and when the core asks for a second person, through `ask` with their PIN. */
export async function guarded<T extends object = Record<string, unknown>>(
  bridge: CounterBridge,
  ask: AskApproval,
  method: string,
  params: Record<string, unknown> = {},
  subject?: string,
): Promise<Result<T>> {
  const first = await request<T>(bridge, method, params);
  if (first.ok || !first.needsApproval) return first;
  const approved = await ask({
    permission: first.needsApproval,
    message: first.message,
    subject,
    submit: (pin) => request(bridge, method, { ...params, approvingPin: pin }),
  });
  return approved as Result<T>;
}

/**
 * A refusal of the approving PIN keeps the dialog open for another try; any other answer (the
 * action done, or refused by the rules of the check) ends it.
 */
export function isPinRefusal(result: Result<object>): result is Failure {
  return !result.ok && result.code === undefined;
}
