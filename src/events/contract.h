#pragma once
// The event contract: what an event may carry. Both ends of the store link check events against
// it; a device builds every payload to satisfy it.
#include "events/event.h"

#include <boost/json/value.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::events {

inline constexpr std::array<std::string_view, 36> kEventTypes{
    "CHECK_OPENED",          "LINES_ADDED",           "LINE_VOIDED",         "LINE_SPLIT",            "ADJUSTMENT_APPLIED",
    "CASH_PAYMENT_REQUESTED", "PAYMENT_STARTED",      "PAYMENT_CAPTURED",    "PAYMENT_FAILED",        "PAYMENT_MARKED_UNKNOWN",
    "FISCAL_RECEIPT_ISSUED", "ROUND_SENT",            "KITCHEN_TICKET_STARTED", "KITCHEN_TICKET_READY", "KITCHEN_TICKET_RECALLED",
    "FULFILLMENT_COMPLETED", "REFUND_ISSUED",         "CHECK_CLOSED",        "CHECK_VOIDED",          "CHECK_EXPIRED",
    "TABLE_CHANGED",         "PICKUP_TIME_SET",       "CHECK_MERGED_IN",     "CHECK_MERGED_OUT",      "COURIER_ASSIGNED",
    "COURIER_DEPARTED",      "TABLE_TENT_RETURNED",   "TABLE_NOTE_SET",      "KITCHEN_NOTE_SENT",     "CHECK_PARKED",
    "CHECK_UNPARKED",        "VOUCHER_ISSUED",        "VOUCHER_REDEEMED",    "LOYALTY_POINTS",        "COURIER_CASH_RETURNED",
    "CUSTOMER_ATTACHED"};

struct Problem {
  std::string path;    // field names and list indexes from the top, joined by ".": "payload.lines.3.name"
  std::string message;

  bool operator==(const Problem&) const = default;
};

struct Validation {
  boost::json::value carried; // the event as carried: texts trimmed, undefined fields dropped; null when invalid
  std::vector<Problem> problems;

  bool valid() const { return problems.empty(); }
};

// Checks a decoded event and collects every problem rather than stopping at the first. The event
// is taken by value and carried without a copy when the caller moves it in.
Validation validateEvent(boost::json::value event);

// The envelope of a valid event as `validateEvent` carried it, read without the detour through a
// general conversion: the texts are taken as they are and the payload is moved, not copied.
Envelope carriedEnvelope(boost::json::value carried);

// Only the payload of `type` (a catalogue name), with paths from the payload.
Validation validatePayload(std::string_view type, boost::json::value payload);

} // namespace kuvel::events
