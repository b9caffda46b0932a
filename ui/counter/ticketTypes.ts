// The open check as the counter draws it (`counter.ticket`) and the lists beside an empty ticket
// (`counter.board`): every amount comes from the core.
export type { Board, BoardEntry, Ticket, TicketAdjustment, TicketLine } from '../common/api.gen';
