// Records the counter's core methods answer (money in kuruş, quantities in thousandths).

/** Every counter method answers a record: `ok` with data, or `ok` false with a Turkish message. */
export type Result<T = object> =
  | ({ ok: true } & T)
  | { ok: false; message: string; code?: string; needsApproval?: string; retryAfterSeconds?: number };

export type Failure = Extract<Result, { ok: false }>;

export interface CheckLine {
  id: string;
  parentLineId: string | null;
  lineType: string;
  productId: string | null;
  modifierAction: string | null;
  name: string;
  shortName: string;
  quantityMilli: number;
  unitPriceMinor: number;
  note: string | null;
  status: string;
  roundId: string | null;
}

export interface CheckPayment {
  id: string;
  direction: string;
  paymentType: string;
  amountMinor: number;
  tenderedMinor: number | null;
  status: string;
  receiptLineIds: string[] | null;
}

export interface CheckAdjustment {
  id: string;
  adjustmentType: string;
  amountMinor: number;
  lineId: string | null;
  reasonCode: string;
}

export interface CheckTotals {
  grossMinor: number;
  adjustmentMinor: number;
  totalMinor: number;
  paidMinor: number;
  refundedMinor: number;
  dueMinor: number;
}

export interface Check {
  id: string;
  status: string;
  displayNumber: number;
  channel: string;
  serviceType: string;
  paymentTiming: string;
  pickupName: string | null;
  tableId: string | null;
  tableNote: string | null;
  parked: { label: string | null; at: string } | null;
  expiresAt: string | null;
  lines: CheckLine[];
  payments: CheckPayment[];
  receipts: { id: string; lineIds: string[] | null }[];
  adjustments: CheckAdjustment[];
  rounds: { id: string; lineIds: string[] }[];
  totals: CheckTotals;
  openedAt: string;
  pickupAt?: string | null;
  customer?: Record<string, unknown>;
}

export interface StaffUser {
  userId: string;
  fullName: string;
  role: string;
}

export interface StaffState {
  enabled: boolean;
  current: StaffUser | null;
  permissions: string[];
}

export interface LinkStatus {
  live: string | null;
  mode: string | null;
  standby?: boolean;
}
