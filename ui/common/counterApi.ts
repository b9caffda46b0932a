// The counter's calls into the core: every answer becomes a result record, and a guarded action
// that needs a second person goes through the approval dialog and is asked again with that PIN.
// Methods, params and results are those of the generated client: a method or member the core does
// not have is a type error.
import type { MethodName, ParamsArgs, ParamsOf, ResultOf } from './api.gen';
import type { Bridge } from './bridge';
import type { Failure, Result } from './types';

export type CounterBridge = Pick<Bridge, 'call' | 'subscribe'>;

/** A result as the counter reads it: with `ok` (a method that answers without one answers data). */
type WithOk<R> = R extends { ok: boolean } ? R : { ok: true } & (R extends null ? unknown : R);

/** What a method answers on the counter: its result, or a fixed refusal when the core is out of reach. */
export type Answer<M extends MethodName> = WithOk<ResultOf<M>> | Failure;

/** The params argument of `method` when the params are built apart from the call. */
export const paramsOf = <M extends MethodName>(params: ParamsOf<M>) => [params] as ParamsArgs<M>;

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
export async function request<M extends MethodName>(bridge: CounterBridge, method: M, ...args: ParamsArgs<M>): Promise<Answer<M>> {
  const params = (args[0] ?? {}) as Record<string, unknown>;
  try {
    const answer = await bridge.call<ResultOf<M> | null>(method, params);
    if (answer && typeof answer === 'object' && 'ok' in answer) return answer as Answer<M>;
    return { ok: true, ...(answer ?? {}) } as Answer<M>;
  } catch (error) {
    console.error(`${method} failed`, error);
    return { ok: false, message: UNREACHABLE };
  }
}

/** Like `request`, and when the core asks for a second person, through `ask` with their PIN. */
export async function guarded<M extends MethodName>(bridge: CounterBridge, ask: AskApproval, method: M, ...args: ParamsArgs<M>): Promise<Answer<M>> {
  const first = await request(bridge, method, ...args);
  if (first.ok || !('needsApproval' in first) || !first.needsApproval) return first;
  const params = (args[0] ?? {}) as ParamsOf<M>;
  const withPin = (pin: string) => [{ ...params, approvingPin: pin }] as unknown as ParamsArgs<M>;
  const approved = await ask({
    permission: first.needsApproval,
    message: first.message,
    submit: (pin) => request(bridge, method, ...withPin(pin)) as Promise<Result<Record<string, unknown>>>,
  });
  return approved as Answer<M>;
}

/**
 * A refusal of the approving PIN keeps the dialog open for another try; any other answer (the
 * action done, or refused by the rules of the check) ends it.
 */
export function isPinRefusal(result: { ok: boolean; code?: string | null }): result is Failure {
  return !result.ok && result.code === undefined;
}
