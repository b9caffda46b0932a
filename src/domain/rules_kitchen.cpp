// Kitchen rounds, tickets, fulfilment and kitchen notes.
#include "domain/check_rules.h"
#include "domain/payload.h"

#include "base/turkish_text.h"

#include <algorithm>

namespace kuvel::domain::rules {

namespace json = boost::json;
using events::Envelope;

namespace {

KitchenTicket& existingTicket(Check& check, const json::object& p) {
  const std::string id = payload::text(p, "ticketId");
  KitchenTicket* ticket = findTicket(check, id);
  if (!ticket) refuse("TICKET_NOT_FOUND", "ticket " + id + " not found");
  return *ticket;
}

void requireTicketIn(const KitchenTicket& ticket, std::initializer_list<KitchenTicketStatus> allowed) {
  if (std::find(allowed.begin(), allowed.end(), ticket.status) == allowed.end())
    refuse("INVALID_STATE", "ticket is " + name(ticket.status));
}

} // namespace

// Every check runs before any change, so a refused round leaves the check untouched. A prepaid
// check must already be PAID.
void roundSent(Check& check, const Envelope& e, const json::object& p) {
  requireNotFinal(check);
  if (check.paymentTiming == PaymentTiming::PREPAY && check.status != CheckStatus::PAID)
    refuse("NOT_PAID", "a prepaid check goes to the kitchen only after payment");
  const std::string roundId = payload::text(p, "roundId");
  if (std::any_of(check.rounds.begin(), check.rounds.end(), [&](const CheckRound& r) { return r.id == roundId; }))
    refuse("ROUND_DUPLICATE", "round " + roundId + " exists");
  auto lineIds = payload::texts(p, "lineIds");
  for (const auto& id : lineIds) {
    const CheckLine* line = findLine(check, id);
    if (!line) refuse("LINE_NOT_FOUND", "line " + id + " not found");
    if (line->status != LineStatus::ACTIVE) refuse("LINE_VOIDED", "line " + id + " is voided");
    if (line->roundId) refuse("LINE_ALREADY_SENT", "line " + id + " already sent");
  }
  std::vector<KitchenTicket> tickets;
  for (const auto& entry : payload::list(p, "tickets")) {
    if (!entry.is_object()) payload::malformed("tickets", "a list of tickets");
    const auto& t = entry.get_object();
    auto ticketLines = payload::texts(t, "lineIds");
    // Each ticket may only name lines of this round.
    for (const auto& id : ticketLines)
      if (std::find(lineIds.begin(), lineIds.end(), id) == lineIds.end())
        refuse("TICKET_LINE_OUTSIDE_ROUND", "ticket line " + id + " not in round");
    // Tickets start as NEW at the round's time.
    tickets.push_back({payload::text(t, "ticketId"), payload::text(t, "stationId"), roundId, std::move(ticketLines),
                       KitchenTicketStatus::NEW, e.occurredAt, std::nullopt, std::nullopt});
  }

  const std::int64_t roundNo = payload::integer(p, "roundNo");
  for (const auto& id : lineIds) findLine(check, id)->roundId = roundId;
  check.rounds.push_back({roundId, roundNo, std::move(lineIds), e.occurredAt, e.userId, e.deviceId});
  check.tickets.insert(check.tickets.end(), std::make_move_iterator(tickets.begin()), std::make_move_iterator(tickets.end()));
  // A new round reopens fulfilment: completion is cleared and the status drops to SENT before
  // recomputing.
  check.completedAt.reset();
  check.fulfillmentStatus = FulfillmentStatus::SENT;
  recomputeFulfilment(check);
}

void ticketStarted(Check& check, const Envelope& e, const json::object& p) {
  KitchenTicket& ticket = existingTicket(check, p);
  requireTicketIn(ticket, {KitchenTicketStatus::NEW});
  ticket.status = KitchenTicketStatus::IN_PROGRESS;
  ticket.startedAt = e.occurredAt;
  recomputeFulfilment(check);
}

void ticketReady(Check& check, const Envelope& e, const json::object& p) {
  KitchenTicket& ticket = existingTicket(check, p);
  requireTicketIn(ticket, {KitchenTicketStatus::NEW, KitchenTicketStatus::IN_PROGRESS});
  ticket.status = KitchenTicketStatus::READY;
  // A ticket marked ready straight from NEW gets the same start and ready time.
  if (!ticket.startedAt) ticket.startedAt = e.occurredAt;
  ticket.readyAt = e.occurredAt;
  recomputeFulfilment(check);
}

void ticketRecalled(Check& check, const Envelope&, const json::object& p) {
  KitchenTicket& ticket = existingTicket(check, p);
  requireTicketIn(ticket, {KitchenTicketStatus::READY});
  ticket.status = KitchenTicketStatus::IN_PROGRESS;
  ticket.readyAt.reset();
  // Recalling a ticket undoes completion, so the check goes back to IN_PROGRESS.
  if (check.fulfillmentStatus == FulfillmentStatus::COMPLETED) check.completedAt.reset();
  check.fulfillmentStatus = FulfillmentStatus::IN_PROGRESS;
  recomputeFulfilment(check);
}

void fulfillmentCompleted(Check& check, const Envelope& e, const json::object&) {
  // Completion is accepted only from READY.
  if (check.fulfillmentStatus != FulfillmentStatus::READY) refuse("INVALID_STATE", "fulfillment is " + name(check.fulfillmentStatus));
  check.fulfillmentStatus = FulfillmentStatus::COMPLETED;
  check.completedAt = e.occurredAt;
}

void kitchenNoteSent(Check& check, const Envelope& e, const json::object& p) {
  requireNotFinal(check);
  // A note needs at least one sent round. A repeated note id is refused and the text is stored
  // trimmed.
  if (check.rounds.empty()) refuse("NOTHING_SENT", "the kitchen has nothing of this check yet; send the order first");
  const std::string id = payload::text(p, "noteId");
  if (std::any_of(check.kitchenNotes.begin(), check.kitchenNotes.end(), [&](const KitchenNote& n) { return n.id == id; }))
    refuse("NOTE_EXISTS", "this note was already sent");
  check.kitchenNotes.push_back({id, std::string(trimmed(payload::text(p, "text"))), e.occurredAt, e.userId});
}

} // namespace kuvel::domain::rules
