/*
 * Answers questions about discounts already on a check line: which lines form its subtree, whether
 * a comp sits there, how much has been taken off, and whether one more discount fits. Each
 * question starts from lineSubtree, which collects the active line and its active descendants in
 * one pass over the check. An adjustment counts for a line when its lineId falls in that set. Sums
 * are kept in Int128 and passed through checkSafe before being returned.
 */
#include "domain/line_discounts.h"

#include "base/money.h"
#include "domain/line_tree.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace kuvel::domain {
namespace {

bool lowers(const CheckAdjustment& a) { return a.adjustmentType == AdjustmentType::DISCOUNT || a.adjustmentType == AdjustmentType::COMP; }

// Discounts that come from rules rather than from a person.
bool manual(const CheckAdjustment& a) {
  // Any lowering adjustment whose reason code is not one of these three counts as manual.
  static constexpr std::array<std::string_view, 3> automatic{"CAMPAIGN", "LOYALTY", "VOUCHER"};
  return lowers(a) && std::find(automatic.begin(), automatic.end(), a.reasonCode) == automatic.end();
}

std::unordered_set<std::string_view> idsOf(const std::vector<const CheckLine*>& lines) {
  std::unordered_set<std::string_view> ids;
  for (const auto* line : lines) ids.insert(line->id);
  return ids;
}

// The value of these lines, each at its quantity within the whole check (an option's quantity
// multiplies with its parent's).
std::int64_t valueWithinCheck(const Check& check, const std::vector<const CheckLine*>& lines) {
  const auto active = activeLines(check);
  // The tree spans all active lines, so an option's parent is found even when the parent is not
  // among the given lines.
  const LineTree tree(active);
  Int128 sum = 0;
  for (const auto* line : lines) sum += lineAmountMinor(line->unitPriceMinor, tree.effectiveQuantity(*line));
  return checkSafe(sum);
}

} // namespace

std::vector<const CheckLine*> lineSubtree(const Check& check, std::string_view lineId) {
  std::vector<const CheckLine*> out;
  std::unordered_set<std::string_view> included;
  // Parents come before their children in a check, so one pass finds every descendant.
  for (const auto& line : check.lines) {
    if (line.status != LineStatus::ACTIVE) continue;
    const bool take = line.id == lineId || (line.parentLineId && included.contains(*line.parentLineId));
    if (!take) continue;
    included.insert(line.id);
    out.push_back(&line);
  }
  return out;
}

bool lineComped(const Check& check, std::string_view lineId) {
  const auto ids = idsOf(lineSubtree(check, lineId));
  return std::any_of(check.adjustments.begin(), check.adjustments.end(), [&](const CheckAdjustment& a) {
    return a.adjustmentType == AdjustmentType::COMP && a.lineId && ids.contains(*a.lineId);
  });
}

std::int64_t lineDiscountsMinor(const Check& check, std::string_view lineId) {
  const auto ids = idsOf(lineSubtree(check, lineId));
  Int128 sum = 0;
  for (const auto& a : check.adjustments)
    if (lowers(a) && a.lineId && ids.contains(*a.lineId)) sum += a.amountMinor;
  return checkSafe(sum);
}

bool discountFitsLine(const Check& check, std::string_view lineId, std::int64_t amountMinor) {
  // Walks from the line up to its top-level ancestor; at each level, the discounts on that subtree
  // plus the new amount must not exceed its value. Example: an option worth 300 sits under a
  // product whose subtree is worth 1000 with 800 already off; a 250 discount fits the option (250
  // ≤ 300) but not the product (1050 > 1000), so the result is false.
  for (std::optional<std::string> at{lineId}; at;) {
    const auto subtree = lineSubtree(check, *at);
    // An inactive or unknown line, or an ancestor that is no longer active, refuses the discount.
    if (subtree.empty()) return false;
    if (Int128(lineDiscountsMinor(check, *at)) + amountMinor > valueWithinCheck(check, subtree)) return false;
    at = subtree.front()->parentLineId; // the line itself comes before its descendants
  }
  return true;
}

DiscountWeight manualDiscountWeight(const Check& check, const std::optional<std::string>& lineId, std::int64_t newAmountMinor) {
  Int128 sum = newAmountMinor;
  if (!lineId) {
    for (const auto& a : check.adjustments)
      if (manual(a) && !a.lineId) sum += a.amountMinor;
    // At check level only manual adjustments with no line count, and they are weighed against the
    // check's gross total.
    return {checkSafe(sum), check.totals.grossMinor};
  }
  const auto subtree = lineSubtree(check, *lineId);
  const auto ids = idsOf(subtree);
  for (const auto& a : check.adjustments)
    if (manual(a) && a.lineId && ids.contains(*a.lineId)) sum += a.amountMinor;
  return {checkSafe(sum), valueWithinCheck(check, subtree)};
}

} // namespace kuvel::domain
