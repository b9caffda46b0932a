// Incoming calls as the caller-ID service reports them, newest first.

export interface IncomingCall {
  phone: string;
  line?: string | number | null;
  receivedAt: string;
  seq: number;
}

export const CALLS_SHOWN = 3;

/** A new batch goes in front of the calls held (newest first, each call once); only 3 remain. */
export function mergeCalls(held: IncomingCall[], batch: IncomingCall[]): IncomingCall[] {
  const fresh = [...batch].sort((a, b) => b.seq - a.seq);
  const seen = new Set(fresh.map((call) => call.seq));
  return [...fresh, ...held.filter((call) => !seen.has(call.seq))].slice(0, CALLS_SHOWN);
}
