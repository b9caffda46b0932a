#pragma once
// Turns an ordered product with its option choices into the flat lines a LINES_ADDED event
// carries: the product line first, then every option, component and removed default, with prices,
// tax rates and kitchen routes fixed at that moment.
#include "catalog/catalog.h"
#include "domain/check.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuvel::domain {

struct OptionChoice;
// Choices per option group, in the order given; a group left out takes its default options.
using Selections = std::vector<std::pair<std::string, std::vector<OptionChoice>>>;

struct OptionChoice {
  std::string modifierId;
  std::int64_t quantity = 1;
  Selections children; // only for an option that links a product: choices for that product's groups
};

struct OrderItemInput {
  std::string productId;
  std::int64_t quantity = 1; // whole pieces, used when quantityMilli is absent
  std::optional<std::int64_t> quantityMilli;
  std::optional<std::int64_t> labelAmountMinor; // a scale's price label: the quantity follows from it
  Selections selections;
  std::optional<std::string> note;
};

struct LineContext {
  const Catalog& catalog;
  std::function<std::optional<std::int64_t>(ItemType, std::string_view)> price;
  std::function<std::optional<std::int64_t>(std::string_view taxCategoryCode)> taxRate;
  std::function<bool(ItemType, std::string_view)> isAvailable; // empty: availability is not tested
  std::function<std::string()> newId;                          // empty: a fresh version-7 identifier
};

// A component sits one level below its combo and its own options one further; a product-linked
// option deeper than that is refused.
inline constexpr int kNestingLimit = 2;

std::vector<CheckLine> buildLines(const OrderItemInput& item, const LineContext& context);

struct FittedLabel {
  std::int64_t quantityMilli = 0;
  std::int64_t unitPriceMinor = 0;
  bool operator==(const FittedLabel&) const = default;
};

// A quantity (and, when the catalogue price cannot hit the label exactly, a nearby unit price)
// whose amount is the label amount; nothing when none is close.
std::optional<FittedLabel> fitLabelAmount(std::int64_t catalogPriceMinor, std::int64_t labelAmountMinor);

} // namespace kuvel::domain
