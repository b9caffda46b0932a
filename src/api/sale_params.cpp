#include "api/sale_params.h"

#include "base/hub_route.h"

namespace json = boost::json;

namespace kuvel::api {
namespace {

domain::Selections selectionsOf(const json::value* value);

std::vector<domain::OptionChoice> choicesOf(const json::value* list) {
  std::vector<domain::OptionChoice> choices;
  if (!list || !list->is_array()) return choices;
  for (const auto& choice : list->get_array()) {
    if (!choice.is_object()) continue;
    choices.push_back({textAt(choice, "modifierId").value_or(""), integerAt(choice, "quantity").value_or(1),
                       selectionsOf(memberOf(choice, "children"))});
  }
  return choices;
}

domain::Selections selectionsOf(const json::value* value) {
  domain::Selections selections;
  if (!value || !value->is_array()) return selections;
  for (const auto& group : value->get_array()) {
    if (!group.is_object()) continue;
    selections.emplace_back(textAt(group, "groupId").value_or(""), choicesOf(memberOf(group, "choices")));
  }
  return selections;
}

} // namespace

domain::OrderItemInput orderItemOf(const json::object& record) {
  const json::value item = record;
  domain::OrderItemInput input;
  input.productId = textAt(item, "productId").value_or("");
  input.quantity = integerAt(item, "quantity").value_or(1);
  input.quantityMilli = integerAt(item, "quantityMilli");
  input.selections = selectionsOf(memberOf(item, "selections"));
  input.note = textAt(item, "note");
  return input;
}

std::optional<domain::SessionCustomer> customerOf(const json::value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const auto& record = *value;
  domain::SessionCustomer customer{textAt(record, "id").value_or(""), textAt(record, "fullName").value_or(""), textAt(record, "phone"), {}, {}};
  if (customer.id.empty() || customer.fullName.empty()) return std::nullopt;
  for (const auto& address : arrayAt(record, "addresses").value_or(json::array{})) {
    if (!address.is_object()) continue;
    customer.addresses.push_back({textAt(address, "id").value_or(""), textAt(address, "line").value_or(""), textAt(address, "district"),
                                  textAt(address, "city"), textAt(address, "directions")});
  }
  customer.billing = objectAt(record, "billing");
  return customer;
}

} // namespace kuvel::api
