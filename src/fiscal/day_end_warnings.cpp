/*
 * Gathers the counter's day-end warnings in a fixed order: courier cash, open shift, open checks.
 * Courier cash reuses the courier accounts.
 */
#include "fiscal/day_end_warnings.h"

#include "base/money.h"
#include "base/money_text.h"
#include "fiscal/day_end_couriers.h"

namespace kuvel::fiscal {

std::vector<std::string> dayEndWarnings(std::span<const domain::Check> checks, const std::string& counterDeviceId, bool shiftOpen) {
  std::vector<std::string> warnings;
  Int128 owed = 0;
  // Amounts are summed in Int128 across couriers and checked before formatting.
  for (const auto& courier : courierCash(checks)) owed += courier.cashOwedMinor;
  if (owed > 0) warnings.push_back("Kuryelerde teslim alınmamış " + formatMoney(checkSafe(owed, "courier cash")) + " nakit var (aşağıda Kurye hesapları).");
  if (shiftOpen) warnings.push_back("Açık vardiya var; önce vardiyayı kapatın. ");
  std::size_t open = 0;
  for (const auto& check : checks)
    if (check.originDeviceId == counterDeviceId && (check.status == CheckStatus::OPEN || check.status == CheckStatus::AWAITING_CASH_PAYMENT)) ++open;
  if (open > 0) warnings.push_back(std::to_string(open) + " açık adisyon var.");
  return warnings;
}

} // namespace kuvel::fiscal
