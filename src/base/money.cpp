/*
 * Implements the minor-unit arithmetic. Percentage, line-amount and quantity products widen to 128
 * bits, are divided with roundDivWide and pass through checkSafe. allocateMinor turns weights into
 * scaled integers and splits a total by largest remainder. taxBreakdown groups items by rate,
 * spreads any discount over the rates with allocateMinor and derives each row's tax through
 * taxFromGross.
 */
#include "base/money.h"

#include "base/range_failure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>

namespace kuvel {
namespace {

std::string toText(Int128 value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  // Work on the negative side so the smallest value needs no special case.
  if (!negative) value = -value;
  std::string digits;
  while (value != 0) {
    // The remainder of a negative value is zero or negative, so '0' minus it is the digit: -123
    // yields 3, 2, 1, then the sign, which reverses to "-123".
    digits.push_back(static_cast<char>('0' - static_cast<int>(value % 10)));
    value /= 10;
  }
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Weights beyond this, once scaled, could overflow T × weight in 128 bits.
constexpr double maxScaledWeight = 1e21;

} // namespace

std::int64_t checkSafe(Int128 value, std::string_view label) {
  if (value > maxSafeInteger || value < -maxSafeInteger)
    throw RangeFailure(std::string(label) + " must be a safe integer in minor units, got " + toText(value));
  return static_cast<std::int64_t>(value);
}

Int128 roundDivWide(Int128 numerator, Int128 denominator) {
  if (denominator == 0) throw RangeFailure("division by zero");
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  Int128 magnitude = numerator < 0 ? -numerator : numerator;
  Int128 quotient = magnitude / denominator;
  Int128 remainder = magnitude % denominator;
  // Comparing the remainder with what is left of the divisor avoids doubling it. For example, 7 ÷
  // 2 is 3 remainder 1, and 1 ≥ 1 gives 4; 5 ÷ 3 is 1 remainder 2, which gives 2. The sign is
  // restored afterwards, so -7 ÷ 2 gives -4.
  if (remainder >= denominator - remainder) ++quotient; // half or more: away from zero
  return numerator < 0 ? -quotient : quotient;
}

std::int64_t roundDiv(std::int64_t numerator, std::int64_t denominator) {
  return checkSafe(roundDivWide(numerator, denominator));
}

std::int64_t percentOfMinor(std::int64_t amountMinor, std::int64_t rateBp) {
  // Basis points are divided by 10000: 1999 at 1800 bp is 359.82, which rounds to 360.
  return checkSafe(roundDivWide(Int128(amountMinor) * rateBp, 10000));
}

std::int64_t lineAmountMinor(std::int64_t unitAmountMinor, std::int64_t quantityMilli) {
  return checkSafe(roundDivWide(Int128(unitAmountMinor) * quantityMilli, 1000));
}

std::int64_t mulQuantity(std::int64_t quantityMilliA, std::int64_t quantityMilliB) {
  return checkSafe(roundDivWide(Int128(quantityMilliA) * quantityMilliB, 1000), "quantity");
}

std::int64_t sumMinor(std::span<const std::int64_t> amounts) {
  Int128 sum = 0;
  // The running sum is 128-bit, so only the total is range-checked, not each partial sum.
  for (auto a : amounts) sum += a;
  return checkSafe(sum);
}

std::vector<std::int64_t> allocateMinor(std::int64_t totalMinor, std::span<const double> weights) {
  checkSafe(totalMinor, "total");
  if (weights.empty()) return {};
  double largest = 0;
  for (double w : weights) {
    if (!std::isfinite(w) || w < 0) throw RangeFailure("weights must be non-negative finite numbers");
    largest = std::max(largest, w);
  }

  auto scale = [&](double factor) {
    std::vector<Int128> scaled;
    scaled.reserve(weights.size());
    for (double w : weights) scaled.push_back(static_cast<Int128>(std::round(w * factor)));
    return scaled;
  };
  std::vector<Int128> scaled;
  if (largest == 0) {
    scaled.assign(weights.size(), 1000); // every weight zero: equal shares
  } else if (largest * 1000 > maxScaledWeight) {
    scaled = scale(maxScaledWeight / largest);
  } else {
    scaled = scale(1000);
    // Weights so small that all of them scale to 0 would leave nothing to divide by; measured
    // against the largest they keep their proportions.
    if (std::all_of(scaled.begin(), scaled.end(), [](Int128 s) { return s == 0; })) scaled = scale(1000 / largest);
  }

  Int128 sum = std::accumulate(scaled.begin(), scaled.end(), Int128(0));
  // Shares are worked out on the magnitude and negated at the end, so -100 over three equal
  // weights splits as [-34, -33, -33].
  Int128 total = totalMinor < 0 ? -Int128(totalMinor) : Int128(totalMinor);
  std::vector<Int128> shares(scaled.size());
  std::vector<Int128> remainders(scaled.size());
  Int128 handed = 0;
  for (std::size_t i = 0; i < scaled.size(); ++i) {
    // For 100 over [1, 1, 1], each scaled weight is 1000 of 3000, so each share is 33 with
    // remainder 1000. The one unit left goes to index 0, giving [34, 33, 33].
    shares[i] = total * scaled[i] / sum;
    remainders[i] = total * scaled[i] % sum;
    handed += shares[i];
  }
  std::vector<std::size_t> order(scaled.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
  for (std::size_t k = 0; handed < total; ++k, ++handed) shares[order[k % order.size()]] += 1;

  std::vector<std::int64_t> result;
  result.reserve(shares.size());
  for (auto s : shares) result.push_back(static_cast<std::int64_t>(totalMinor < 0 ? -s : s));
  return result;
}

TaxRow taxFromGross(std::int64_t grossMinor, std::int64_t rateBp) {
  // The tax inside a gross amount is gross × rate / (10000 + rate): 11800 at 1800 bp gives 1800
  // tax and 10000 net.
  std::int64_t tax = checkSafe(roundDivWide(Int128(grossMinor) * rateBp, Int128(10000) + rateBp));
  return {rateBp, grossMinor, checkSafe(Int128(grossMinor) - tax), tax};
}

std::vector<TaxRow> taxBreakdown(std::span<const TaxItem> items, TaxRoundingMode mode, std::int64_t discountMinor) {
  struct PerRate {
    Int128 gross = 0;
    Int128 lineTax = 0;
  };
  std::map<std::int64_t, PerRate> rates; // ascending rate
  for (const auto& item : items) {
    auto& r = rates[item.rateBp];
    r.gross += item.grossMinor;
    if (mode == TaxRoundingMode::PER_LINE) r.lineTax += taxFromGross(item.grossMinor, item.rateBp).taxMinor;
  }

  std::vector<std::int64_t> discountShares(rates.size(), 0);
  if (discountMinor != 0) {
    std::vector<double> weights;
    // checkSafe keeps each gross within 2^53, where a double holds the integer exactly.
    for (const auto& [rate, r] : rates) weights.push_back(static_cast<double>(checkSafe(r.gross)));
    discountShares = allocateMinor(discountMinor, weights);
  }

  std::vector<TaxRow> rows;
  std::size_t i = 0;
  for (const auto& [rate, r] : rates) {
    // discountShares follows the same ascending rate order as `rates`, since allocateMinor returns
    // shares in the order of its weights.
    std::int64_t gross = checkSafe(r.gross - discountShares[i++]);
    // Per-line taxes were summed on undiscounted lines, so once there is a discount they no longer
    // match the row's gross, and the tax is taken from the discounted gross instead.
    if (mode == TaxRoundingMode::PER_LINE && discountMinor == 0) {
      std::int64_t tax = checkSafe(r.lineTax);
      rows.push_back({rate, gross, checkSafe(Int128(gross) - tax), tax});
    } else {
      rows.push_back(taxFromGross(gross, rate));
    }
  }
  return rows;
}

} // namespace kuvel
