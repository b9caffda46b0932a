/*
 * Checks a drawer count keyed by denomination text against the lira denominations, refusing an
 * unknown key or an out-of-range number of pieces, and sums the pieces into a total in minor
 * units.
 */
#include "domain/cash_count.h"

#include <algorithm>

namespace kuvel::domain {

std::string denominationLabel(std::int64_t denominationMinor) {
  // Whole lira only: 20000 gives "200 ₺", and 50 stays "50 kr".
  if (denominationMinor >= 100) return std::to_string(denominationMinor / 100) + " ₺";
  return std::to_string(denominationMinor) + " kr";
}

std::variant<CashCount, std::string> readCashCount(const std::map<std::string, std::int64_t>& pieces) {
  CashCount count;
  for (const auto& [key, number] : pieces) {
    const auto denomination =
        std::ranges::find_if(kCashDenominations, [&key](std::int64_t value) { return std::to_string(value) == key; });
    if (denomination == kCashDenominations.end()) return "Bilinmeyen küpür: " + key;
    if (number < 0 || number > kMaxPiecesPerDenomination) return "Küpür adedi 0–100000 olmalı";
    // Rows of zero are left out of the breakdown.
    if (number == 0) continue;
    count.breakdown[key] = number;
    count.totalMinor += *denomination * number;
  }
  return count;
}

} // namespace kuvel::domain
