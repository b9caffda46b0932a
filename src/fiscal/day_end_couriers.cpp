/*
 * Builds one account per courier from the checks a courier has departed with, skipping voided
 * ones. A map from courier id to position collects entries in first-seen order. A check counts as
 * on the road until its fulfilment completes, and its captured cash charges stay owed until the
 * courier's cash is marked returned. The accounts are then ordered by name with Turkish collation.
 */
#include "fiscal/day_end_couriers.h"

#include "base/money.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

namespace kuvel::fiscal {

namespace {

// Only captured cash charges count, so refunds and card payments never add to what a courier owes.
std::int64_t cashCharges(const domain::Check& check) {
  Int128 sum = 0;
  for (const auto& payment : check.payments)
    if (payment.status == PaymentStatus::CAPTURED && payment.direction == PaymentDirection::CHARGE && payment.paymentType == PaymentType::CASH)
      sum += payment.amountMinor;
  // The sum runs in Int128 and is checked on the way back to 64 bits.
  return checkSafe(sum, "courier cash");
}

// "Ç" after "C", "İ" after "I", ...; byte order when ICU has no Turkish rules.
bool turkishBefore(const std::string& a, const std::string& b) {
  UErrorCode status = U_ZERO_ERROR;
  // The collator is created once for the process. If that fails it stays null, and every
  // comparison falls back to byte order.
  static const std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("tr", "TR"), status));
  if (!collator) return a < b;
  // The status is reset because ICU calls do nothing when the status already holds an error.
  status = U_ZERO_ERROR;
  const auto order = collator->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), status);
  return U_SUCCESS(status) ? order == UCOL_LESS : a < b;
}

} // namespace

std::vector<CourierCash> courierCash(std::span<const domain::Check> checks) {
  std::vector<CourierCash> out;
  std::map<std::string, std::size_t> index;
  for (const auto& check : checks) {
    if (!check.courier || !check.courier->departedAt || check.status == CheckStatus::VOIDED) continue;
    const auto& courier = *check.courier;
    // The map stores each courier's position in `out`, so a courier's later checks add to the same
    // entry.
    auto [found, inserted] = index.try_emplace(courier.courierId, out.size());
    if (inserted) out.push_back({courier.courierId, courier.courierName, {}, {}, 0});
    auto& entry = out[found->second];
    if (check.fulfillmentStatus != FulfillmentStatus::COMPLETED) entry.onTheRoad.push_back(check.id);
    const std::int64_t cash = cashCharges(check);
    // A completed delivery can still appear under cashOwed. The amount added is the sum of all the
    // check's captured cash charges.
    if (cash > 0 && !courier.cashReturnedAt) {
      entry.cashOwed.push_back(check.id);
      entry.cashOwedMinor = checkSafe(Int128(entry.cashOwedMinor) + cash, "courier cash");
    }
  }
  // Stable sorting keeps couriers whose names compare equal in the order they first appeared.
  std::stable_sort(out.begin(), out.end(), [](const CourierCash& a, const CourierCash& b) { return turkishBefore(a.courierName, b.courierName); });
  return out;
}

} // namespace kuvel::fiscal
