#pragma once
// Staff roles and the permission keys, with their Turkish labels and each role's default list.
// Roles are kept as the hub's texts: a role this device does not know has no rights at all.
#include <span>
#include <string_view>

namespace kuvel::staff {

struct Permission {
  std::string_view key;
  std::string_view label;
};

// The 24 permissions in their fixed order; the `tab.` keys open sections of the counter screen.
std::span<const Permission> permissions();
bool isPermission(std::string_view key);
// The label of a permission, or the key itself when it is unknown.
std::string_view permissionLabel(std::string_view key);

inline constexpr std::string_view roleWaiter = "WAITER";
inline constexpr std::string_view roleCashier = "CASHIER";
inline constexpr std::string_view roleManager = "MANAGER";
inline constexpr std::string_view roleCourier = "COURIER";

bool isRole(std::string_view role);
// "Garson", "Kasiyer", "Müdür", "Kurye"; empty for an unknown role.
std::string_view roleLabel(std::string_view role);
// Every known role but couriers, who exist only to be assigned to deliveries.
bool maySignIn(std::string_view role);
// Whether the role's default list holds the permission (a manager's holds all of them).
bool inDefaultPermissions(std::string_view role, std::string_view permission);

} // namespace kuvel::staff
