#pragma once
// The store's role policy: how far each role may discount alone, and permission lists that replace
// a role's defaults. The hub derives it from the store's settings and sends it with the staff list.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::staff {

struct RolePolicy {
  std::map<std::string, double, std::less<>> discountMaxPercent; // role to the highest percent given alone
  // Role to the list that replaces its defaults; nothing when the policy has no such lists.
  std::optional<std::map<std::string, std::vector<std::string>, std::less<>>> permissions;
};

// Until a policy arrives: waiters 0, cashiers 10, managers 100, couriers 0; no lists.
RolePolicy defaultPolicy();

// Nothing when the value is not a policy (not an object, or without a `discountMaxPercent` object).
// Entries of the wrong kind inside it are left out.
std::optional<RolePolicy> readPolicy(const boost::json::value& value);

// Managers may do everything; anyone else what the policy's list for the role holds, or the role's
// defaults when the policy has no list for it.
bool can(std::string_view role, std::string_view permission, const RolePolicy& policy);

// The policy the hub answers with the staff list, from the store's flat settings map (nothing for
// none): `staff.discount_limits` for waiters and cashiers, 100 for managers and 0 for couriers, and
// for each role whose `staff.role_permissions` entry changes something, its whole list in key order.
boost::json::object hubRolePolicy(const boost::json::object* settings);

} // namespace kuvel::staff
