#pragma once
// Money in minor units (kuruş), quantities in thousandths, rates in basis points, and the exact
// arithmetic on them. Intermediates are 128-bit; only results are checked against the safe range
// (±9007199254740991), and a result outside it is a RangeFailure. One rounding rule everywhere:
// to the nearest integer, halves away from zero.
#include "base/enums.h"

#include <boost/describe/class.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kuvel {

using Int128 = __int128;

inline constexpr std::int64_t maxSafeInteger = 9007199254740991;

// The value itself when it is within the safe range; otherwise a RangeFailure
// "{label} must be a safe integer in minor units, got {value}".
std::int64_t checkSafe(Int128 value, std::string_view label = "amount");

// Exact a ÷ b rounded half away from zero; a negative b negates both; b = 0 is a RangeFailure.
Int128 roundDivWide(Int128 numerator, Int128 denominator);
std::int64_t roundDiv(std::int64_t numerator, std::int64_t denominator);

std::int64_t percentOfMinor(std::int64_t amountMinor, std::int64_t rateBp);
std::int64_t lineAmountMinor(std::int64_t unitAmountMinor, std::int64_t quantityMilli);
std::int64_t mulQuantity(std::int64_t quantityMilliA, std::int64_t quantityMilliB);
std::int64_t sumMinor(std::span<const std::int64_t> amounts);

// Shares of `totalMinor` in proportion to `weights` that add up to it exactly; the units left over
// after flooring go to the largest remainders, the earlier weight first on equal remainders.
std::vector<std::int64_t> allocateMinor(std::int64_t totalMinor, std::span<const double> weights);

struct TaxRow {
  std::int64_t rateBp = 0;
  std::int64_t grossMinor = 0;
  std::int64_t netMinor = 0;
  std::int64_t taxMinor = 0;
  bool operator==(const TaxRow&) const = default;
};
BOOST_DESCRIBE_STRUCT(TaxRow, (), (rateBp, grossMinor, netMinor, taxMinor))

struct TaxItem {
  std::int64_t grossMinor = 0;
  std::int64_t rateBp = 0;
};

// Tax contained in a tax-inclusive amount.
TaxRow taxFromGross(std::int64_t grossMinor, std::int64_t rateBp);

// One row per distinct rate, ascending. An order-level discount is spread over the rates by their
// gross; with a discount, or in PER_RATE_TOTAL mode, tax is rounded once per rate.
std::vector<TaxRow> taxBreakdown(std::span<const TaxItem> items,
                                 TaxRoundingMode mode = TaxRoundingMode::PER_RATE_TOTAL,
                                 std::int64_t discountMinor = 0);

} // namespace kuvel
