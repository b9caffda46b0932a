/*
 * Splits a discount over rows by largest remainders using 128-bit products, so the shares are
 * exact integers that add up to the discount.
 */
#include "fiscal/discount_distribution.h"

#include "base/domain_error.h"
#include "base/money.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace kuvel::fiscal {

std::vector<std::int64_t> distributeDiscount(std::span<const std::int64_t> lineTotalsMinor, std::int64_t discountMinor) {
  Int128 sum = 0;
  for (auto total : lineTotalsMinor) sum += total;
  const std::int64_t safeSum = checkSafe(sum, "total");
  if (discountMinor < 0 || discountMinor > safeSum)
    throw DomainError("DISCOUNT_TOO_LARGE", "indirim " + std::to_string(discountMinor) + " > toplam " + std::to_string(safeSum));

  std::vector<std::int64_t> shares(lineTotalsMinor.size(), 0);
  // Zero discount or zero sum gives all-zero shares and also keeps the division below away from
  // zero.
  if (discountMinor == 0 || safeSum == 0) return shares;

  // Exact share i is T[i] × D / S; the products need 128 bits, the floors and remainders do not.
  std::vector<Int128> remainders(shares.size());
  std::int64_t missing = discountMinor;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    const Int128 product = Int128(lineTotalsMinor[i]) * discountMinor;
    Int128 floor = product / safeSum;
    Int128 remainder = product % safeSum;
    if (remainder < 0) { // a negative row total: floor towards minus infinity
      floor -= 1;
      remainder += safeSum;
    }
    shares[i] = static_cast<std::int64_t>(floor);
    remainders[i] = remainder;
    missing -= shares[i];
  }

  std::vector<std::size_t> order(shares.size());
  std::iota(order.begin(), order.end(), 0);
  // Example: totals 100 and 200 with a discount of 50 give floors 16 and 33 and remainders 200 and
  // 100. The one missing unit goes to row 0, giving 17 and 33.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
  for (std::size_t i : order) {
    if (missing == 0) break;
    if (shares[i] >= lineTotalsMinor[i]) continue;
    ++shares[i];
    --missing;
  }
  return shares;
}

} // namespace kuvel::fiscal
