// Records the counter's core methods answer (money in kuruş, quantities in thousandths), as the
// generated client describes them.
import type { Refusal, Result as ApiResult } from './api.gen';

export type {
  Check,
  CheckAdjustment,
  CheckLine,
  CheckPayment,
  CheckTotals,
  LinkStatus,
  StaffPerson as StaffUser,
  StaffState,
} from './api.gen';

/** Every counter method answers a record: `ok` with data, or `ok` false with a Turkish message. */
export type Result<T = object> = ApiResult<T>;

export type Failure = { ok: false } & Refusal;
