#pragma once
// What discounts and comps already sit on a line or on the whole check: the reducer bounds a line's
// discounts by its value and keeps one comp per line, the session weighs a person's discounts on one
// target together against their limit, and the counter screen offers "İkram" only where it can apply.
#include "domain/check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::domain {

// The active line and its active descendants (any depth), in check order; empty when the line is
// not active.
std::vector<const CheckLine*> lineSubtree(const Check& check, std::string_view lineId);

// Whether a comp sits on the line or on one of its descendants.
bool lineComped(const Check& check, std::string_view lineId);

// The sum of discounts and comps (whatever their source) on the line and its descendants.
std::int64_t lineDiscountsMinor(const Check& check, std::string_view lineId);

// Whether a further discount of `amountMinor` on the line keeps the discounts on it, and on each line
// above it, within that line's value with its descendants.
bool discountFitsLine(const Check& check, std::string_view lineId, std::int64_t amountMinor);

// A discount a person gives, together with the manual discounts and comps already on the same
// target (the line with its descendants, or the whole check), over that target's undiscounted base.
struct DiscountWeight {
  std::int64_t amountMinor = 0;
  std::int64_t baseMinor = 0;
};
DiscountWeight manualDiscountWeight(const Check& check, const std::optional<std::string>& lineId, std::int64_t newAmountMinor);

} // namespace kuvel::domain
