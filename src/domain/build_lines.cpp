/*
 * Turns one ordered item into a flat list of check lines. The list starts with a top line for the
 * product or combo, followed by modifier lines and combo component lines whose parentLineId names
 * their parent. Linked products are recursed into for their own options. LineBuilder checks
 * quantity, availability, prices, tax rates, group limits and option quantities, throwing a
 * DomainError at the first failure. fitLabelAmount reconciles a label amount with the catalogue
 * price by searching quantities near the ideal one.
 */
#include "domain/build_lines.h"

#include "base/domain_error.h"
#include "base/ids.h"

#include <algorithm>

namespace kuvel::domain {
namespace {

[[noreturn]] void refuse(const char* code, const std::string& message) { throw DomainError(code, message); }

// Linear search by group id. It gives nullptr when the group has no selection at all, and
// processGroup then falls back to the group's default options.
const std::vector<OptionChoice>* choicesFor(const Selections& selections, std::string_view groupId) {
  for (const auto& [id, choices] : selections)
    if (id == groupId) return &choices;
  return nullptr;
}

// Collects lines in lines_ across the recursive calls. build moves lines_ out, so each builder
// serves one build call, and buildLines makes a fresh builder per item.
class LineBuilder {
public:
  explicit LineBuilder(const LineContext& context) : context_(context) {}

  std::vector<CheckLine> build(const OrderItemInput& item) {
    std::int64_t quantityMilli = 0;
    // Quantities are in thousandths, and an explicit quantityMilli takes precedence over quantity.
    // For example, quantity 2 becomes 2000.
    if (item.quantityMilli) {
      if (*item.quantityMilli < 1 || *item.quantityMilli > maxSafeInteger)
        refuse("QUANTITY_INVALID", "quantityMilli must be a positive integer, got " + std::to_string(*item.quantityMilli));
      quantityMilli = *item.quantityMilli;
    } else {
      // The upper bound keeps quantity times 1000 inside the safe range, and checkSafe confirms
      // the product.
      if (item.quantity < 1 || item.quantity > maxSafeInteger / 1000) refuse("QUANTITY_INVALID", "quantity must be a positive integer, got " + std::to_string(item.quantity));
      quantityMilli = checkSafe(Int128(item.quantity) * 1000, "quantity");
    }

    const Product* product = context_.catalog.product(item.productId);
    if (!product) refuse("PRODUCT_NOT_FOUND", "product " + item.productId + " not in catalog");
    if (!available(ItemType::PRODUCT, product->id)) refuse("PRODUCT_UNAVAILABLE", product->name + " is sold out");
    auto price = context_.price(ItemType::PRODUCT, product->id);
    if (!price) refuse("PRICE_MISSING", "no price for " + product->name);
    std::int64_t unitPrice = *price;
    // A label amount replaces both the quantity and the unit price with the fitted pair.
    if (item.labelAmountMinor) {
      auto fitted = fitLabelAmount(*price, *item.labelAmountMinor);
      if (!fitted)
        refuse("QUANTITY_INVALID",
               "the label amount " + std::to_string(*item.labelAmountMinor) + " does not fit the price of " + product->name);
      quantityMilli = fitted->quantityMilli;
      unitPrice = fitted->unitPriceMinor;
    }

    const bool combo = product->productType == ProductType::COMBO;
    CheckLine top = line(combo ? LineType::COMBO : LineType::PRODUCT, product->name, product->shortName, quantityMilli, unitPrice,
                         product->taxCategoryCode);
    top.productId = product->id;
    // A combo's top line gets no kitchen route. Its components carry their own routes.
    if (!combo) top.kitchenRouteCode = product->kitchenRouteCode;
    top.note = item.note;
    // The id is copied before top is moved into lines_, so it can become the parent id of the
    // option lines.
    const std::string topId = top.id;
    lines_.push_back(std::move(top));
    // The top product's groups are at depth 1.
    optionsOf(*product, 1, topId, item.selections);
    return std::move(lines_);
  }

private:
  // With no isAvailable callback, every item counts as available.
  bool available(ItemType type, const std::string& id) const { return !context_.isAvailable || context_.isAvailable(type, id); }

  std::int64_t rateOf(const std::string& taxCategoryCode) const {
    auto rate = context_.taxRate(taxCategoryCode);
    if (!rate) refuse("TAX_RATE_MISSING", "no tax rate for " + taxCategoryCode);
    return *rate;
  }

  CheckLine line(LineType type, const std::string& name, const std::string& shortName, std::int64_t quantityMilli,
                 std::int64_t unitPriceMinor, const std::string& taxCategoryCode) const {
    CheckLine made;
    // Uses the context's id generator when one is set, otherwise the default newId.
    made.id = context_.newId ? context_.newId() : newId();
    made.lineType = type;
    made.name = name;
    made.shortName = shortName;
    made.quantityMilli = quantityMilli;
    made.unitPriceMinor = unitPriceMinor;
    made.taxCategoryCode = taxCategoryCode;
    made.taxRateBp = rateOf(taxCategoryCode);
    return made;
  }

  // The first pass rejects any selected group the product does not reference, before any line is
  // built. The second pass handles every group of the product, selected or not, so unselected
  // groups still get their defaults and their minimum check.
  void optionsOf(const Product& product, int depth, const std::string& parentId, const Selections& selections) {
    for (const auto& selection : selections) {
      const std::string& groupId = selection.first; // a named reference: clang 14 cannot capture a structured binding
      const bool known = std::any_of(product.modifierGroups.begin(), product.modifierGroups.end(),
                                     [&](const GroupRef& ref) { return ref.groupId == groupId; });
      if (!known) refuse("UNKNOWN_GROUP", "group " + groupId + " does not belong to " + product.name);
    }
    for (const GroupRef& ref : product.modifierGroups) {
      const ModifierGroup* group = context_.catalog.group(ref.groupId);
      if (!group) refuse("UNKNOWN_GROUP", "group " + ref.groupId + " not in catalog");
      processGroup(product, *group, ref, depth, parentId, choicesFor(selections, ref.groupId));
    }
  }

  struct Chosen {
    const ModifierOption* option;
    std::int64_t quantity;
    const Selections* children;
    std::int64_t freeUnits = 0;
  };

  void processGroup(const Product& product, const ModifierGroup& group, const GroupRef& ref, int depth,
                    const std::string& parentId, const std::vector<OptionChoice>* given) {
    // Defaults apply only when the group has no selection entry at all. An empty choice list
    // counts as given, so it produces no defaults.
    std::vector<OptionChoice> defaults;
    if (!given) {
      for (const ModifierOption& option : group.options)
        if (option.isDefault) defaults.push_back({option.id, 1, {}});
      given = &defaults;
    }
    std::vector<Chosen> chosen;
    for (const OptionChoice& choice : *given) {
      auto option = std::find_if(group.options.begin(), group.options.end(),
                                 [&](const ModifierOption& o) { return o.id == choice.modifierId; });
      if (option == group.options.end()) refuse("OPTION_NOT_IN_GROUP", "option " + choice.modifierId + " not in group " + group.name);
      if (choice.quantity < 1 || choice.quantity > group.maxQuantityPerOption)
        refuse("OPTION_QUANTITY", option->name + ": quantity " + std::to_string(choice.quantity) + " not allowed");
      // Duplicates are detected by pointer to the catalogue option.
      if (std::any_of(chosen.begin(), chosen.end(), [&](const Chosen& c) { return c.option == &*option; }))
        refuse("OPTION_DUPLICATE", option->name + " selected twice");
      if (!available(ItemType::MODIFIER, option->id)) refuse("OPTION_UNAVAILABLE", option->name + " is sold out");
      if (option->linkedProductId && !available(ItemType::PRODUCT, *option->linkedProductId))
        refuse("PRODUCT_UNAVAILABLE", option->name + " is sold out");
      chosen.push_back({&*option, choice.quantity, &choice.children});
    }

    // A product's reference can override the group's own minimum and maximum.
    const int min = ref.minSelectOverride.value_or(group.minSelect);
    const int max = ref.maxSelectOverride.value_or(group.maxSelect);
    std::int64_t units = 0;
    // The minimum and maximum count units, not options, so one option with quantity 3 counts as 3.
    for (const Chosen& c : chosen) units += c.quantity;
    if (units < min) refuse("GROUP_MIN", group.name + ": select at least " + std::to_string(min));
    if (units > max) refuse("GROUP_MAX", group.name + ": select at most " + std::to_string(max));

    if (group.freeSelectCount > 0) markFreeUnits(chosen, group.freeSelectCount);

    const bool required = min >= 1;
    // In an optional group, each default option that is not linked and not chosen gets a REMOVE
    // line with zero quantity and zero price. Its name is the option's removeName, or the option
    // name followed by " yok".
    if (!required) {
      for (const ModifierOption& option : group.options) {
        if (!option.isDefault || option.linkedProductId) continue;
        if (std::any_of(chosen.begin(), chosen.end(), [&](const Chosen& c) { return c.option == &option; })) continue;
        const std::string name = option.removeName.value_or(option.name + " yok");
        CheckLine removal = line(LineType::MODIFIER, name, name, 0, 0, option.taxCategoryCode.value_or(product.taxCategoryCode));
        optionFields(removal, parentId, group, option, ModifierAction::REMOVE);
        lines_.push_back(std::move(removal));
      }
    }

    for (const Chosen& c : chosen) {
      const ModifierOption& option = *c.option;
      if (option.linkedProductId) {
        component(group, option, depth, parentId, c.quantity, *c.children);
        continue;
      }
      if (!c.children->empty()) refuse("NESTING_TOO_DEEP", option.name + " cannot have sub-selections");
      // In an optional group, the first unit of a default option is not charged. Example: a
      // default option chosen with quantity 3 and one free unit gives chargeable 2, paid max(0, 2
      // − 1) = 1 and free 1. That produces a free line of 1000 at price 0 and a paid line of 1000.
      const std::int64_t chargeable = c.quantity - (!required && option.isDefault ? 1 : 0);
      const std::int64_t paid = std::max<std::int64_t>(0, chargeable - c.freeUnits);
      const std::int64_t free = chargeable - paid;
      const std::string& taxCategory = option.taxCategoryCode.value_or(product.taxCategoryCode);
      const ModifierAction action = required ? ModifierAction::CHOICE : ModifierAction::ADD;
      // A single option can produce both a free line and a paid line.
      if (free > 0) {
        CheckLine freeLine = line(LineType::MODIFIER, option.name, option.shortName, free * 1000, 0, taxCategory);
        optionFields(freeLine, parentId, group, option, action);
        lines_.push_back(std::move(freeLine));
      }
      if (paid > 0) {
        CheckLine paidLine = line(LineType::MODIFIER, option.name, option.shortName, paid * 1000, optionPrice(option), taxCategory);
        optionFields(paidLine, parentId, group, option, action);
        lines_.push_back(std::move(paidLine));
      }
    }
  }

  // The cheapest units are free; equal prices keep the order of the choices.
  void markFreeUnits(std::vector<Chosen>& chosen, int freeCount) const {
    struct Unit {
      std::size_t choice;
      std::int64_t price;
    };
    // One entry per unit, so the work grows with the total quantity. Example: A priced 300 with
    // quantity 1 and B priced 100 with quantity 2, with freeCount 2. The sorted units are B, B, A,
    // so B gets both free units.
    std::vector<Unit> units;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const std::int64_t price = optionPrice(*chosen[i].option);
      for (std::int64_t n = 0; n < chosen[i].quantity; ++n) units.push_back({i, price});
    }
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.price < b.price; });
    for (std::size_t i = 0; i < units.size() && i < static_cast<std::size_t>(freeCount); ++i) ++chosen[units[i].choice].freeUnits;
  }

  // A modifier with no price is treated as free.
  std::int64_t optionPrice(const ModifierOption& option) const {
    return context_.price(ItemType::MODIFIER, option.id).value_or(0);
  }

  static void optionFields(CheckLine& made, const std::string& parentId, const ModifierGroup& group, const ModifierOption& option,
                           std::optional<ModifierAction> action) {
    made.parentLineId = parentId;
    made.modifierGroupId = group.id;
    made.modifierId = option.id;
    made.modifierAction = action;
  }

  void component(const ModifierGroup& group, const ModifierOption& option, int depth, const std::string& parentId,
                 std::int64_t quantity, const Selections& children) {
    // Each component deepens the nesting by one. A component reached at depth kNestingLimit is
    // refused.
    if (depth >= kNestingLimit)
      refuse("NESTING_TOO_DEEP", option.name + ": nesting deeper than " + std::to_string(kNestingLimit));
    const Product* linked = context_.catalog.product(*option.linkedProductId);
    if (!linked) refuse("PRODUCT_NOT_FOUND", "linked product " + *option.linkedProductId + " not in catalog");
    // Combos cannot be nested, so a linked combo is refused.
    if (linked->productType == ProductType::COMBO) refuse("NESTING_TOO_DEEP", "a combo cannot contain a combo");

    CheckLine made = line(LineType::COMBO_COMPONENT, option.name, option.shortName, quantity * 1000, optionPrice(option),
                          option.taxCategoryCode.value_or(linked->taxCategoryCode));
    optionFields(made, parentId, group, option, std::nullopt);
    made.productId = linked->id;
    // The option's own kitchen route overrides the linked product's route.
    made.kitchenRouteCode = option.kitchenRouteCode ? option.kitchenRouteCode : linked->kitchenRouteCode;
    // The weight is the linked product's own price, or 0 when it has none.
    made.allocationWeightMinor = context_.price(ItemType::PRODUCT, linked->id).value_or(0);
    const std::string id = made.id;
    lines_.push_back(std::move(made));
    // Recurses with the component's id as parent, so the linked product's options hang under the
    // component line.
    optionsOf(*linked, depth + 1, id, children);
  }

  const LineContext& context_;
  std::vector<CheckLine> lines_;
};

// Divides rounding half up for positive inputs. For example, 7/2 gives (14 + 2)/4 = 4 and 5/3
// gives (10 + 3)/6 = 2.
std::int64_t halfUpDiv(Int128 numerator, Int128 denominator) { return static_cast<std::int64_t>((2 * numerator + denominator) / (2 * denominator)); }

} // namespace

std::vector<CheckLine> buildLines(const OrderItemInput& item, const LineContext& context) { return LineBuilder(context).build(item); }

// Example: price 333 and label 1000. The first guess is halfUpDiv(1000000, 333) = 3003, and
// halfUpDiv(333 × 3003, 1000) = halfUpDiv(999999, 1000) = 1000, which matches the label. The
// result is quantity 3003 at unit price 333.
std::optional<FittedLabel> fitLabelAmount(std::int64_t catalogPriceMinor, std::int64_t labelAmountMinor) {
  const Int128 price = catalogPriceMinor;
  const Int128 label = labelAmountMinor;
  if (price <= 0 || label <= 0) return std::nullopt;
  const std::int64_t first = halfUpDiv(label * 1000, price);
  if (first < 1) return std::nullopt;
  auto fits = [&](Int128 unit, Int128 quantity) { return halfUpDiv(unit * quantity, 1000) == label; };
  // Tries up to 5000 quantities on each side of the first guess, then gives up with nothing.
  for (std::int64_t step = 0; step <= 10000; ++step) {
    // q0, q0 - 1, q0 + 1, q0 - 2, q0 + 2, ...
    const std::int64_t offset = (step + 1) / 2;
    const std::int64_t quantity = step % 2 == 1 ? first - offset : first + offset;
    // Quantities below 1 are skipped, which matters when the first guess is small.
    if (quantity < 1) continue;
    if (fits(price, quantity)) return FittedLabel{quantity, catalogPriceMinor};
    // If the catalogue price does not fit this quantity, tries a unit price derived from the
    // label. The result then carries that unit price instead of the catalogue price.
    const std::int64_t unit = halfUpDiv(label * 1000, quantity);
    if (unit > 0 && fits(unit, quantity)) return FittedLabel{quantity, unit};
  }
  return std::nullopt;
}

} // namespace kuvel::domain
