#pragma once
// An order-level discount spread over the rows of a fiscal receipt, the same way by every fiscal
// driver, so each row's share is a whole number of kuruş and the shares add up to the discount.
#include <cstdint>
#include <span>
#include <vector>

namespace kuvel::fiscal {

// One share per row, in proportion to the row totals: each row first gets the floor of its exact
// share; the units still missing go one each to the largest fractional parts (equal fractions: the
// earlier row), never beyond a row's own total. A discount below 0 or above the sum of the totals
// is a DomainError DISCOUNT_TOO_LARGE.
std::vector<std::int64_t> distributeDiscount(std::span<const std::int64_t> lineTotalsMinor, std::int64_t discountMinor);

} // namespace kuvel::fiscal
