/*
 * Turns what the sale screens send into domain inputs. An ordered item, with option groups nested
 * to any depth, becomes an order-item input, and a customer the hub lists becomes the session's
 * customer or nothing.
 */
#include "api/sale_params.h"

namespace kuvel::api {
namespace {

// Recurses through each option's children, so a linked product's own groups become nested
// selections. Absent groups give an empty list.
domain::Selections selectionsOf(const std::optional<std::vector<OptionGroupChoice>>& groups) {
  domain::Selections selections;
  for (const auto& group : groups.value_or(std::vector<OptionGroupChoice>{})) {
    std::vector<domain::OptionChoice> choices;
    for (const auto& choice : group.choices) choices.push_back({choice.modifierId, choice.quantity.value_or(1), selectionsOf(choice.children)});
    selections.emplace_back(group.groupId, std::move(choices));
  }
  return selections;
}

} // namespace

domain::OrderItemInput orderItemOf(const OrderedItem& item) {
  domain::OrderItemInput input;
  input.productId = item.productId;
  // Pieces default to 1 when quantity is absent; the milli quantity and the label amount pass
  // through as given.
  input.quantity = item.quantity.value_or(1);
  input.quantityMilli = item.quantityMilli;
  input.labelAmountMinor = item.labelAmountMinor;
  input.selections = selectionsOf(item.selections);
  input.note = item.note;
  return input;
}

std::optional<domain::SessionCustomer> customerOf(const CustomerRecord& record) {
  // A missing address list becomes empty, while phone and billing stay optional.
  if (record.id.empty() || record.fullName.empty()) return std::nullopt;
  return domain::SessionCustomer{record.id, record.fullName, record.phone, record.addresses.value_or(std::vector<domain::CustomerAddress>{}), record.billing};
}

} // namespace kuvel::api
