// The open check as the counter draws it (`counter.ticket`): every amount comes from the core.
import type { Check } from './types';

export interface TicketLine {
  lineId: string;
  name: string;
  quantityMilli: number;
  weighed: boolean;
  /** Names of its active components and options, joined by " · ". */
  detail: string;
  note: string | null;
  state: 'Ödendi' | 'Hazır' | 'Mutfakta' | 'Yeni';
  sent: boolean;
  paid: boolean;
  /** The line with its active descendants. */
  totalMinor: number;
  /** Adjustments naming the line. */
  discountMinor: number;
  /** A comp is on it already: "İkram" is not offered again. */
  comped: boolean;
}

export interface TicketAdjustment {
  label: string;
  amountMinor: number;
}

export interface Ticket {
  check: Check;
  lines: TicketLine[];
  /** Check-level adjustments: "Kampanya", "İkram" or "İndirim" with " · " and the reason. */
  adjustments: TicketAdjustment[];
  newLineCount: number;
}

export interface BoardEntry {
  checkId: string;
  displayNumber: number;
  label: string;
  serviceType: string;
  dueMinor: number;
  totalMinor: number;
  /** Parked since, opened at, or expiry of a kiosk order awaiting cash. */
  since: string;
  tableNote: string | null;
  expiresAt: string | null;
}

/** The lists beside an empty ticket. */
export interface Board {
  parked: BoardEntry[];
  open: BoardEntry[];
  awaitingCash: BoardEntry[];
}
