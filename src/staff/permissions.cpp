/*
 * Holds the fixed tables of permission keys and roles with their Turkish labels, and answers
 * lookups into them by linear search. It also derives each role's default permissions. Managers
 * get every permission. Waiters get the tab. keys plus six listed keys. Cashiers get the waiters'
 * list plus report.day_end. Couriers and unknown roles get none.
 */
#include "staff/permissions.h"

#include <algorithm>
#include <array>

namespace kuvel::staff {
namespace {

constexpr std::array<Permission, 24> allPermissions{{
    {"sale.discount", "İndirim"},
    {"sale.void_sent_line", "Mutfağa giden ürünü iptal"},
    {"sale.void_check", "Hesap iptali"},
    {"sale.hold", "Müşteri bekletme"},
    {"sale.recall", "Bekleyeni geri çağırma"},
    {"payment.collect", "Tahsilat (ödeme alma)"},
    {"payment.refund", "İade"},
    {"table.move", "Masa değiştirme"},
    {"table.merge", "Masa birleştirme"},
    {"account.collect", "Cari tahsilat"},
    {"account.pay", "Cari ödeme (kasadan para çıkışı)"},
    {"account.reverse", "Cari tahsilat/ödemeyi geri alma"},
    {"report.day_end", "Gün sonu (X/Z)"},
    {"platform.manage", "Platform yönetimi"},
    {"settings.manage", "Kasa ayarları"},
    {"tab.tables", "Masalar"},
    {"tab.orders", "Siparişler"},
    {"tab.delivery", "Paket servis"},
    {"tab.platforms", "Platformlar"},
    {"tab.refunds", "İade"},
    {"tab.accounts", "Cari"},
    {"tab.shift", "Vardiya"},
    {"tab.reports", "Raporlar"},
    {"tab.settings", "Ayarlar (Tükendi dahil)"},
}};

struct Role {
  std::string_view name;
  std::string_view label;
};
constexpr std::array<Role, 4> roles{{{roleWaiter, "Garson"}, {roleCashier, "Kasiyer"}, {roleManager, "Müdür"}, {roleCourier, "Kurye"}}};

bool inWaiterDefaults(std::string_view permission) {
  static constexpr std::string_view listed[] = {"sale.hold", "sale.recall", "payment.collect", "table.move", "table.merge", "account.collect"};
  // Any key starting with "tab." passes, so tab.shift is a waiter default while sale.discount is
  // not.
  return permission.starts_with("tab.") || std::ranges::find(listed, permission) != std::end(listed);
}

} // namespace

std::span<const Permission> permissions() { return allPermissions; }

bool isPermission(std::string_view key) {
  return std::ranges::any_of(allPermissions, [&](const Permission& p) { return p.key == key; });
}

std::string_view permissionLabel(std::string_view key) {
  const auto* found = std::ranges::find(allPermissions, key, &Permission::key);
  // An unknown key is returned as its own label, so "x.y" shows as "x.y".
  return found == allPermissions.end() ? key : found->label;
}

bool isRole(std::string_view role) { return std::ranges::find(roles, role, &Role::name) != roles.end(); }

std::string_view roleLabel(std::string_view role) {
  const auto* found = std::ranges::find(roles, role, &Role::name);
  return found == roles.end() ? std::string_view{} : found->label;
}

// An unknown role may not sign in either.
bool maySignIn(std::string_view role) { return isRole(role) && role != roleCourier; }

bool inDefaultPermissions(std::string_view role, std::string_view permission) {
  // This check comes first, so even a manager has no default for an unknown key.
  if (!isPermission(permission)) return false;
  if (role == roleManager) return true;
  if (role == roleWaiter) return inWaiterDefaults(permission);
  if (role == roleCashier) return inWaiterDefaults(permission) || permission == "report.day_end";
  return false;
}

} // namespace kuvel::staff
