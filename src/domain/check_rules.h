#pragma once
// The rules that several event types share, and the handlers of each event type. Only the
// files of applyEvent use this header.
//
// A handler changes the check it is given in place, so it checks every rule before its first
// change. The one step that can still fail after a change is the totals recompute (a total leaving
// the safe range, a line whose parent is no longer active): `recomputeTotalsOrUndo` takes the
// change back before the failure goes on, so a refused event never leaves a trace.
#include "base/domain_error.h"
#include "domain/check.h"
#include "events/event.h"

#include <boost/json/array.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace kuvel::domain::rules {

[[noreturn]] void refuse(std::string code, const std::string& message);

template <class E> std::string name(E value) { return std::string(enumName(value)); }

bool isFinal(CheckStatus status);
// CHECK_FINAL unless the check is still open to changes.
void requireNotFinal(const Check& check);
// PAYMENT_IN_PROGRESS with `message` when some payment is PENDING or UNKNOWN.
void requireNothingInFlight(const Check& check, const char* message);
// INVALID_STATE "check is {status}" on a VOIDED or EXPIRED check.
void requireNotVoidedOrExpired(const Check& check);

CheckLine* findLine(Check& check, std::string_view id);
CheckPayment* findPayment(Check& check, std::string_view id);
KitchenTicket* findTicket(Check& check, std::string_view id);

// The payload's lines as ACTIVE lines, each sent in the round `roundIdOf` names (or unsent),
// refused when an identifier is taken or a parent is missing. The check is not changed.
std::vector<CheckLine> newLines(const Check& check, const boost::json::array& lines,
                                const std::function<std::optional<std::string>(const CheckLine&)>& roundIdOf);
// Appends lines and recomputes the totals; when the totals fail, the lines are taken out again and
// `undoEarlier` takes back what the handler changed before.
void appendLinesAndTotals(Check& check, std::vector<CheckLine> lines, const std::function<void()>& undoEarlier = {});

// The totals are written only once all of them are computed.
void recomputeTotals(Check& check);
// Recomputes the totals after a change; when that fails, `undo` takes the change back first.
template <class Undo> void recomputeTotalsOrUndo(Check& check, Undo&& undo) {
  try {
    recomputeTotals(check);
  } catch (...) {
    undo();
    throw;
  }
}
void recomputeFulfilment(Check& check);
// An OPEN check that has taken money and owes nothing more is PAID.
void settleIfNothingDue(Check& check);

using Handler = void (*)(Check& check, const events::Envelope& event, const boost::json::object& payload);

Check opened(const events::Envelope& event);
void linesAdded(Check&, const events::Envelope&, const boost::json::object&);
void lineSplit(Check&, const events::Envelope&, const boost::json::object&);
void lineVoided(Check&, const events::Envelope&, const boost::json::object&);
void adjustmentApplied(Check&, const events::Envelope&, const boost::json::object&);
void cashPaymentRequested(Check&, const events::Envelope&, const boost::json::object&);
void paymentStarted(Check&, const events::Envelope&, const boost::json::object&);
void paymentCaptured(Check&, const events::Envelope&, const boost::json::object&);
void paymentFailed(Check&, const events::Envelope&, const boost::json::object&);
void paymentMarkedUnknown(Check&, const events::Envelope&, const boost::json::object&);
void fiscalReceiptIssued(Check&, const events::Envelope&, const boost::json::object&);
void roundSent(Check&, const events::Envelope&, const boost::json::object&);
void ticketStarted(Check&, const events::Envelope&, const boost::json::object&);
void ticketReady(Check&, const events::Envelope&, const boost::json::object&);
void ticketRecalled(Check&, const events::Envelope&, const boost::json::object&);
void fulfillmentCompleted(Check&, const events::Envelope&, const boost::json::object&);
void refundIssued(Check&, const events::Envelope&, const boost::json::object&);
void checkClosed(Check&, const events::Envelope&, const boost::json::object&);
void checkVoided(Check&, const events::Envelope&, const boost::json::object&);
void customerAttached(Check&, const events::Envelope&, const boost::json::object&);
void pickupTimeSet(Check&, const events::Envelope&, const boost::json::object&);
void tableChanged(Check&, const events::Envelope&, const boost::json::object&);
void mergedIn(Check&, const events::Envelope&, const boost::json::object&);
void mergedOut(Check&, const events::Envelope&, const boost::json::object&);
void loyaltyPoints(Check&, const events::Envelope&, const boost::json::object&);
void voucherIssued(Check&, const events::Envelope&, const boost::json::object&);
void voucherRedeemed(Check&, const events::Envelope&, const boost::json::object&);
void tableTentReturned(Check&, const events::Envelope&, const boost::json::object&);
void tableNoteSet(Check&, const events::Envelope&, const boost::json::object&);
void parked(Check&, const events::Envelope&, const boost::json::object&);
void unparked(Check&, const events::Envelope&, const boost::json::object&);
void kitchenNoteSent(Check&, const events::Envelope&, const boost::json::object&);
void courierAssigned(Check&, const events::Envelope&, const boost::json::object&);
void courierDeparted(Check&, const events::Envelope&, const boost::json::object&);
void courierCashReturned(Check&, const events::Envelope&, const boost::json::object&);
void checkExpired(Check&, const events::Envelope&, const boost::json::object&);

} // namespace kuvel::domain::rules
