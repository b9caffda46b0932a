#include "domain/check_rules.h"

#include "domain/payload.h"
#include "domain/sale_lines.h"

#include <algorithm>
#include <unordered_set>

namespace kuvel::domain {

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

namespace rules {

void refuse(std::string code, const std::string& message) { throw DomainError(std::move(code), message); }

bool isFinal(CheckStatus status) {
  return status == CheckStatus::CLOSED || status == CheckStatus::VOIDED || status == CheckStatus::EXPIRED;
}

void requireNotFinal(const Check& check) {
  if (isFinal(check.status)) refuse("CHECK_FINAL", "check is " + name(check.status));
}

void requireNothingInFlight(const Check& check, const char* message) {
  if (paymentInFlight(check)) refuse("PAYMENT_IN_PROGRESS", message);
}

void requireNotVoidedOrExpired(const Check& check) {
  if (check.status == CheckStatus::VOIDED || check.status == CheckStatus::EXPIRED)
    refuse("INVALID_STATE", "check is " + name(check.status));
}

template <class T> T* findById(std::vector<T>& items, std::string_view id) {
  auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
  return found == items.end() ? nullptr : &*found;
}

CheckLine* findLine(Check& check, std::string_view id) { return findById(check.lines, id); }
CheckPayment* findPayment(Check& check, std::string_view id) { return findById(check.payments, id); }
KitchenTicket* findTicket(Check& check, std::string_view id) { return findById(check.tickets, id); }

void addLines(Check& check, const boost::json::array& lines,
              const std::function<std::optional<std::string>(const CheckLine&)>& roundIdOf) {
  std::unordered_set<std::string> ids;
  ids.reserve(check.lines.size() + lines.size());
  for (const auto& line : check.lines) ids.insert(line.id);
  check.lines.reserve(check.lines.size() + lines.size());
  for (const auto& record : lines) {
    CheckLine line = payload::line(record);
    if (ids.contains(line.id)) refuse("LINE_DUPLICATE", "line " + line.id + " already exists");
    if (line.parentLineId && !ids.contains(*line.parentLineId)) refuse("LINE_PARENT_MISSING", "parent of " + line.id + " missing");
    line.roundId = roundIdOf(line);
    ids.insert(line.id);
    check.lines.push_back(std::move(line));
  }
}

void recomputeTotals(Check& check) {
  const auto rows = saleLines(activeLines(check), kNoNameLimit);
  Int128 adjustment = 0;
  for (const auto& a : check.adjustments) {
    const bool lowers = a.adjustmentType == AdjustmentType::DISCOUNT || a.adjustmentType == AdjustmentType::COMP;
    adjustment += lowers ? a.amountMinor : -Int128(a.amountMinor);
  }
  Int128 paid = 0;
  Int128 refunded = 0;
  for (const auto& p : check.payments) {
    if (p.status != PaymentStatus::CAPTURED) continue;
    (p.direction == PaymentDirection::CHARGE ? paid : refunded) += p.amountMinor;
  }
  auto& totals = check.totals;
  totals.adjustmentMinor = checkSafe(adjustment);
  auto sale = saleTotals(rows, totals.adjustmentMinor);
  totals.grossMinor = sale.grossMinor;
  totals.totalMinor = sale.totalMinor;
  totals.taxes = std::move(sale.taxes);
  totals.paidMinor = checkSafe(paid);
  totals.refundedMinor = checkSafe(refunded);
  totals.dueMinor = checkSafe(Int128(totals.totalMinor) - totals.paidMinor + totals.refundedMinor);
}

void recomputeFulfilment(Check& check) {
  if (check.fulfillmentStatus == FulfillmentStatus::NOT_SENT || check.fulfillmentStatus == FulfillmentStatus::COMPLETED) return;
  bool allReady = true;
  bool anyStarted = false;
  for (const auto& ticket : check.tickets) {
    if (ticket.status == KitchenTicketStatus::VOIDED) continue;
    allReady = allReady && ticket.status == KitchenTicketStatus::READY;
    anyStarted = anyStarted || ticket.status != KitchenTicketStatus::NEW;
  }
  check.fulfillmentStatus = allReady ? FulfillmentStatus::READY : anyStarted ? FulfillmentStatus::IN_PROGRESS : FulfillmentStatus::SENT;
}

void settleIfNothingDue(Check& check) {
  if (check.status == CheckStatus::OPEN && check.totals.paidMinor > 0 && check.totals.dueMinor <= 0) check.status = CheckStatus::PAID;
}

} // namespace rules
} // namespace kuvel::domain
