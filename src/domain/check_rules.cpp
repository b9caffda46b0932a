/*
 * Holds the rule checks and shared steps used by the event handlers. These cover lookups of active
 * lines, in-flight payments and earlier refunds, refusals raised as DomainError, building new
 * lines from a payload, and recomputing totals and fulfilment. The lookups return pointers into
 * the check's vectors, so those pointers hold only until the vectors change. recomputeTotals
 * builds every total in a local value before assigning it, so a throw from checkSafe or
 * linesSaleTotals leaves the old totals in place.
 */
#include "domain/check_rules.h"

#include "domain/payload.h"
#include "domain/sale_lines.h"

#include <algorithm>

namespace kuvel::domain {

// The pointers go into check.lines and dangle once lines are added or erased.
std::vector<const CheckLine*> activeLines(const Check& check) {
  std::vector<const CheckLine*> active;
  active.reserve(check.lines.size());
  for (const auto& line : check.lines)
    if (line.status == LineStatus::ACTIVE) active.push_back(&line);
  return active;
}

bool paymentInFlight(const Check& check) {
  return std::any_of(check.payments.begin(), check.payments.end(), [](const CheckPayment& p) {
    return p.status == PaymentStatus::PENDING || p.status == PaymentStatus::UNKNOWN;
  });
}

// True when a captured refund of this charge already lists at least one of the given line
// identifiers; a refund without receiptLineIds never matches, and neither does an empty lineIds.
bool alreadyRefunded(const Check& check, std::string_view chargeId, std::span<const std::string> lineIds) {
  return std::any_of(check.payments.begin(), check.payments.end(), [&](const CheckPayment& p) {
    return p.direction == PaymentDirection::REFUND && p.status == PaymentStatus::CAPTURED && p.refundedPaymentId == chargeId &&
           p.receiptLineIds && std::any_of(lineIds.begin(), lineIds.end(), [&](const std::string& id) {
             return std::find(p.receiptLineIds->begin(), p.receiptLineIds->end(), id) != p.receiptLineIds->end();
           });
  });
}

namespace rules {

void refuse(std::string code, const std::string& message) { throw DomainError(std::move(code), message); }

// CLOSED, VOIDED and EXPIRED end a check; PAID is not among them.
bool isFinal(CheckStatus status) {
  return status == CheckStatus::CLOSED || status == CheckStatus::VOIDED || status == CheckStatus::EXPIRED;
}

void requireNotFinal(const Check& check) {
  if (isFinal(check.status)) refuse("CHECK_FINAL", "check is " + name(check.status));
}

void requireNothingInFlight(const Check& check, const char* message) {
  if (paymentInFlight(check)) refuse("PAYMENT_IN_PROGRESS", message);
}

// Unlike requireNotFinal, this lets a CLOSED check pass.
void requireNotVoidedOrExpired(const Check& check) {
  if (check.status == CheckStatus::VOIDED || check.status == CheckStatus::EXPIRED)
    refuse("INVALID_STATE", "check is " + name(check.status));
}

// Returns the first item with the identifier, or null; the pointer is valid until the vector
// changes.
template <class T> T* findById(std::vector<T>& items, std::string_view id) {
  auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
  return found == items.end() ? nullptr : &*found;
}

CheckLine* findLine(Check& check, std::string_view id) { return findById(check.lines, id); }
CheckPayment* findPayment(Check& check, std::string_view id) { return findById(check.payments, id); }
KitchenTicket* findTicket(Check& check, std::string_view id) { return findById(check.tickets, id); }

std::vector<CheckLine> newLines(const Check& check, const boost::json::array& lines,
                                const std::function<std::optional<std::string>(const CheckLine&)>& roundIdOf) {
  std::vector<CheckLine> added;
  added.reserve(lines.size()); // the identifiers below point into these lines, so they must not move
  // The identifiers taken, sorted: a check holds tens of lines, seldom more.
  std::vector<std::string_view> ids;
  ids.reserve(check.lines.size() + lines.size());
  for (const auto& line : check.lines) ids.push_back(line.id);
  // Sorted once so that each lookup is a binary search; new identifiers are then inserted at their
  // sorted place.
  std::sort(ids.begin(), ids.end());
  const auto taken = [&](std::string_view id) { return std::binary_search(ids.begin(), ids.end(), id); };
  for (const auto& record : lines) {
    CheckLine line = payload::line(record);
    if (taken(line.id)) refuse("LINE_DUPLICATE", "line " + line.id + " already exists");
    // A parent may be an existing line or one added earlier in the same payload, but not a later
    // one; the parent's status is not checked here.
    if (line.parentLineId && !taken(*line.parentLineId)) refuse("LINE_PARENT_MISSING", "parent of " + line.id + " missing");
    // roundIdOf sees the line before it is stored.
    line.roundId = roundIdOf(line);
    const std::string_view id = added.emplace_back(std::move(line)).id;
    // Example: with a and c taken, adding b puts it between them, so a later line may name b as
    // parent or be refused as a duplicate of it.
    ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
  }
  return added;
}

void appendLinesAndTotals(Check& check, std::vector<CheckLine> lines, const std::function<void()>& undoEarlier) {
  // Index of the first appended line, kept so that the undo erases exactly the appended lines.
  const auto before = static_cast<std::ptrdiff_t>(check.lines.size());
  // Lines come a few at a time and stay as long as the check: room for these and no more.
  check.lines.reserve(check.lines.size() + lines.size());
  check.lines.insert(check.lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  recomputeTotalsOrUndo(check, [&] {
    // Erasing from before onward restores the old line list; undoEarlier then reverts the
    // handler's own earlier changes.
    check.lines.erase(check.lines.begin() + before, check.lines.end());
    if (undoEarlier) undoEarlier();
  });
}

void recomputeTotals(Check& check) {
  // Summed in Int128 so that many large amounts cannot overflow before checkSafe tests the result.
  Int128 adjustment = 0;
  for (const auto& a : check.adjustments) {
    const bool lowers = a.adjustmentType == AdjustmentType::DISCOUNT || a.adjustmentType == AdjustmentType::COMP;
    // Discounts and comps add to adjustment and every other type subtracts, so adjustment is the
    // net amount taken off; example: a 500 discount and a 200 adjustment of another type give 300.
    adjustment += lowers ? a.amountMinor : -Int128(a.amountMinor);
  }
  Int128 paid = 0;
  Int128 refunded = 0;
  for (const auto& p : check.payments) {
    // Only CAPTURED payments count; a payment with any other status changes neither paid nor
    // refunded.
    if (p.status != PaymentStatus::CAPTURED) continue;
    (p.direction == PaymentDirection::CHARGE ? paid : refunded) += p.amountMinor;
  }
  CheckTotals totals;
  totals.adjustmentMinor = checkSafe(adjustment);
  const auto lines = activeLines(check);
  auto sale = linesSaleTotals(lines, totals.adjustmentMinor);
  if (sale.totalMinor < 0) {
    // Order discounts given before lines were voided never take a check below nothing.
    totals.adjustmentMinor = sale.grossMinor;
    sale = linesSaleTotals(lines, totals.adjustmentMinor);
  }
  totals.grossMinor = sale.grossMinor;
  totals.totalMinor = sale.totalMinor;
  totals.taxes = std::move(sale.taxes);
  totals.paidMinor = checkSafe(paid);
  totals.refundedMinor = checkSafe(refunded);
  // Example: total 1000, paid 1200 and refunded 200 give due 0.
  totals.dueMinor = checkSafe(Int128(totals.totalMinor) - totals.paidMinor + totals.refundedMinor);
  check.totals = std::move(totals);
}

void recomputeFulfilment(Check& check) {
  // A check never sent stays NOT_SENT, and a completed one stays COMPLETED, whatever its tickets
  // say.
  if (check.fulfillmentStatus == FulfillmentStatus::NOT_SENT || check.fulfillmentStatus == FulfillmentStatus::COMPLETED) return;
  bool allReady = true;
  bool anyStarted = false;
  for (const auto& ticket : check.tickets) {
    // Voided tickets are ignored, so with no tickets or only voided ones allReady stays true and
    // the check becomes READY.
    if (ticket.status == KitchenTicketStatus::VOIDED) continue;
    allReady = allReady && ticket.status == KitchenTicketStatus::READY;
    anyStarted = anyStarted || ticket.status != KitchenTicketStatus::NEW;
  }
  // Example: tickets NEW and READY give IN_PROGRESS, because READY counts as started; all NEW
  // gives SENT.
  check.fulfillmentStatus = allReady ? FulfillmentStatus::READY : anyStarted ? FulfillmentStatus::IN_PROGRESS : FulfillmentStatus::SENT;
}

void settleIfNothingDue(Check& check) {
  // Requiring paidMinor above zero keeps a zero-total check with no payment OPEN; dueMinor may be
  // negative when the guest overpaid.
  if (check.status == CheckStatus::OPEN && check.totals.paidMinor > 0 && check.totals.dueMinor <= 0) check.status = CheckStatus::PAID;
}

} // namespace rules
} // namespace kuvel::domain
