/*
 * Routes each event to a rule handler through a static table keyed by event type. applyEvent
 * either builds a new check from CHECK_OPENED, or copies the given check and applies the event to
 * the copy. applyEventInPlace checks that the event belongs to the check, runs the handler, and
 * only then counts the event and advances the last stamp. A refusal thrown by a handler therefore
 * stops the count and the stamp from changing.
 */
#include "domain/apply_event.h"

#include "domain/check_rules.h"
#include "events/stamp.h"

#include <stdexcept>
#include <unordered_map>

namespace kuvel::domain {
namespace {

using namespace rules;

// Opening is handled only by applyEvent when there is no check yet, so CHECK_OPENED reaching an
// existing check is always refused.
void alreadyOpened(Check&, const events::Envelope&, const boost::json::object&) {
  refuse("CHECK_ALREADY_OPENED", "check already opened");
}

// The table is built once. Its keys view string literals, so they stay valid for the whole
// program.
const std::unordered_map<std::string_view, Handler>& handlers() {
  static const std::unordered_map<std::string_view, Handler> table{
      {"CHECK_OPENED", alreadyOpened},
      {"LINES_ADDED", linesAdded},
      {"LINE_SPLIT", lineSplit},
      {"LINE_VOIDED", lineVoided},
      {"ADJUSTMENT_APPLIED", adjustmentApplied},
      {"CASH_PAYMENT_REQUESTED", cashPaymentRequested},
      {"PAYMENT_STARTED", paymentStarted},
      {"PAYMENT_CAPTURED", paymentCaptured},
      {"PAYMENT_FAILED", paymentFailed},
      {"PAYMENT_MARKED_UNKNOWN", paymentMarkedUnknown},
      {"FISCAL_RECEIPT_ISSUED", fiscalReceiptIssued},
      {"ROUND_SENT", roundSent},
      {"KITCHEN_TICKET_STARTED", ticketStarted},
      {"KITCHEN_TICKET_READY", ticketReady},
      {"KITCHEN_TICKET_RECALLED", ticketRecalled},
      {"FULFILLMENT_COMPLETED", fulfillmentCompleted},
      {"REFUND_ISSUED", refundIssued},
      {"CHECK_CLOSED", checkClosed},
      {"CHECK_VOIDED", checkVoided},
      {"CUSTOMER_ATTACHED", customerAttached},
      {"PICKUP_TIME_SET", pickupTimeSet},
      {"TABLE_CHANGED", tableChanged},
      {"CHECK_MERGED_IN", mergedIn},
      {"CHECK_MERGED_OUT", mergedOut},
      {"LOYALTY_POINTS", loyaltyPoints},
      {"VOUCHER_ISSUED", voucherIssued},
      {"VOUCHER_REDEEMED", voucherRedeemed},
      {"TABLE_TENT_RETURNED", tableTentReturned},
      {"TABLE_NOTE_SET", tableNoteSet},
      {"CHECK_PARKED", parked},
      {"CHECK_UNPARKED", unparked},
      {"KITCHEN_NOTE_SENT", kitchenNoteSent},
      {"COURIER_ASSIGNED", courierAssigned},
      {"COURIER_DEPARTED", courierDeparted},
      {"COURIER_CASH_RETURNED", courierCashReturned},
      {"CHECK_EXPIRED", checkExpired},
  };
  return table;
}

} // namespace

Check applyEvent(const Check* check, const events::Envelope& event) {
  if (!check) {
    if (event.type != "CHECK_OPENED") refuse("CHECK_NOT_OPENED", "first event must be CHECK_OPENED, got " + event.type);
    Check next = opened(event);
    // The opening event counts as the check's first event.
    next.eventCount = 1;
    return next;
  }
  // Works on a copy so the caller's check is left unchanged.
  Check next = *check;
  applyEventInPlace(next, event);
  return next;
}

void applyEventInPlace(Check& check, const events::Envelope& event) {
  if (event.checkId != check.id) refuse("CHECK_MISMATCH", "event for " + event.checkId + " applied to " + check.id);
  auto handler = handlers().find(event.type);
  // An unknown type throws invalid_argument rather than DomainError, so it falls under the
  // program-fault case rather than a refusal.
  if (handler == handlers().end()) throw std::invalid_argument("unknown event type " + event.type);
  handler->second(check, event, event.payload);
  // Runs only after the handler returns without throwing.
  ++check.eventCount;
  // lastHlc only moves forward: an event stamped earlier than the current one leaves it as it was.
  if (events::compareStamps(event.hlc, check.lastHlc) > 0) check.lastHlc = event.hlc;
}

} // namespace kuvel::domain
