/*
 * Converts role policies between their JSON form and RolePolicy, and answers permission checks.
 * readPolicy reads what the hub sends. can consults it, always allowing managers. hubRolePolicy
 * builds that JSON from the store's settings, falling back to the defaults in permissions.h for
 * unchanged roles.
 */
#include "staff/policy.h"

#include "catalog/settings.h"
#include "staff/permissions.h"

#include <algorithm>

namespace json = boost::json;

namespace kuvel::staff {

RolePolicy defaultPolicy() {
  RolePolicy policy;
  policy.discountMaxPercent = {{std::string(roleWaiter), 0}, {std::string(roleCashier), 10}, {std::string(roleManager), 100}, {std::string(roleCourier), 0}};
  return policy;
}

std::optional<RolePolicy> readPolicy(const json::value& value) {
  const auto* object = value.if_object();
  const auto* limits = object ? object->if_contains("discountMaxPercent") : nullptr;
  if (!limits || !limits->is_object()) return std::nullopt;
  RolePolicy policy;
  // A non-numeric limit is skipped, so that role gets no entry rather than a zero.
  for (const auto& [role, percent] : limits->get_object())
    if (percent.is_number()) policy.discountMaxPercent.emplace(role, percent.to_number<double>());
  if (const auto* lists = object->if_contains("permissions"); lists && lists->is_object()) {
    // Set whenever a `permissions` object is present. A role whose list is not an array gets no
    // entry and so keeps its defaults in can().
    policy.permissions.emplace();
    for (const auto& [role, list] : lists->get_object()) {
      if (!list.is_array()) continue;
      auto& keys = (*policy.permissions)[role];
      for (const auto& key : list.get_array())
        if (key.is_string()) keys.emplace_back(key.get_string());
    }
  }
  return policy;
}

bool can(std::string_view role, std::string_view permission, const RolePolicy& policy) {
  if (role == roleManager) return true;
  if (policy.permissions) {
    if (auto list = policy.permissions->find(role); list != policy.permissions->end())
      return std::ranges::find(list->second, permission) != list->second.end();
  }
  return inDefaultPermissions(role, permission);
}

json::object hubRolePolicy(const json::object* settings) {
  json::object limits{{roleWaiter, 0}, {roleCashier, 10}, {roleManager, 100}, {roleCourier, 0}};
  const auto configuredLimits = settingValue(settings, "staff.discount_limits");
  for (const auto role : {roleWaiter, roleCashier})
    if (const auto* limit = configuredLimits.as_object().if_contains(role)) limits[role] = *limit;
  json::object policy{{"discountMaxPercent", std::move(limits)}};

  json::object lists;
  const auto changes = settingValue(settings, "staff.role_permissions");
  for (const auto role : {roleCashier, roleWaiter}) {
    const auto* changed = changes.as_object().if_contains(role);
    // A role with no entry or an empty change object gets no list, so receivers keep its defaults.
    if (!changed || changed->as_object().empty()) continue;
    json::array list;
    for (const auto& permission : permissions()) {
      const auto* flag = changed->as_object().if_contains(permission.key);
      // An explicit flag wins, otherwise the default decides. For example, a cashier change
      // turning off one key lists every other default key, in permissions() order.
      if (flag ? flag->as_bool() : inDefaultPermissions(role, permission.key)) list.emplace_back(permission.key);
    }
    lists[role] = std::move(list);
  }
  if (!lists.empty()) policy["permissions"] = std::move(lists);
  return policy;
}

} // namespace kuvel::staff
