#include "devhub/services_staff.h"

#include "devhub/answers.h"

#include "base/base64.h"
#include "base/random.h"
#include "catalog/catalog.h"
#include "catalog/settings.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

constexpr int pinIterations = 100000;

// The 24 permission keys in their fixed order.
constexpr std::array<std::string_view, 24> permissionKeys{
    "sale.discount",  "sale.void_sent_line", "sale.void_check", "sale.hold",         "sale.recall",     "payment.collect",
    "payment.refund", "table.move",          "table.merge",     "account.collect",   "account.pay",     "account.reverse",
    "report.day_end", "platform.manage",     "settings.manage", "tab.tables",        "tab.orders",      "tab.delivery",
    "tab.platforms",  "tab.refunds",         "tab.accounts",    "tab.shift",         "tab.reports",     "tab.settings"};

bool inWaiterDefaults(std::string_view key) {
  return key.starts_with("tab.") || key == "sale.hold" || key == "sale.recall" || key == "payment.collect" || key == "table.move" ||
         key == "table.merge" || key == "account.collect";
}

bool inDefaults(std::string_view role, std::string_view key) {
  if (role == "WAITER") return inWaiterDefaults(key);
  if (role == "CASHIER") return inWaiterDefaults(key) || key == "report.day_end";
  return false;
}

struct DemoMember {
  const char* userId;
  const char* fullName;
  const char* role;
  const char* pin;
};

// Listed with their PINs in the repository's README ("Demo staff").
constexpr DemoMember demoStaff[] = {
    {"0192f5a0-de30-7000-8000-000000000701", "Mehmet Yılmaz", "MANAGER", "1234"},
    {"0192f5a0-de30-7000-8000-000000000702", "Ayşe Demir", "CASHIER", "1111"},
    {"0192f5a0-de30-7000-8000-000000000703", "Emre Kaya", "WAITER", "2222"},
    {"0192f5a0-de30-7000-8000-000000000704", "Murat Şahin", "COURIER", "3333"},
};

std::string newPinHash(std::string_view pin) {
  std::array<std::uint8_t, 16> salt{};
  randomBytes(salt);
  return hashPin(pin, base64UrlEncode(std::span<const std::uint8_t>(salt)), pinIterations);
}

} // namespace

std::string hashPin(std::string_view pin, std::string_view salt, int iterations) {
  const auto rawSalt = base64UrlDecode(salt);
  if (!rawSalt) throw std::invalid_argument("salt is not base64url");
  std::array<unsigned char, 32> key{};
  if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), reinterpret_cast<const unsigned char*>(rawSalt->data()),
                        static_cast<int>(rawSalt->size()), iterations, EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return "pbkdf2$" + std::to_string(iterations) + "$" + std::string(salt) + "$" +
         base64UrlEncode(std::span<const std::uint8_t>(key));
}

std::map<std::string, std::string> staffNames(SqliteDb& db) {
  std::map<std::string, std::string> names;
  SqliteStatement read(db, "SELECT userId, fullName FROM staff");
  while (read.step()) names.emplace(read.text(0), read.text(1));
  return names;
}

StaffArea::StaffArea(HubStore& store) : store_(store) {
  auto& db = store_.db();
  SqliteStatement exists(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'staff'");
  if (exists.step() && exists.integer(0) > 0) return;
  db.transaction([&] {
    db.exec("CREATE TABLE staff (userId TEXT PRIMARY KEY, fullName TEXT NOT NULL, role TEXT NOT NULL, pinHash TEXT, sortOrder INTEGER NOT NULL)");
    std::int64_t order = 0;
    for (const auto& member : demoStaff) {
      SqliteStatement(db, "INSERT INTO staff (userId, fullName, role, pinHash, sortOrder) VALUES (?, ?, ?, ?, ?)")
          .bind(1, member.userId)
          .bind(2, member.fullName)
          .bind(3, member.role)
          .bind(4, newPinHash(member.pin))
          .bind(5, ++order)
          .run();
    }
  });
}

std::optional<ServerResponse> StaffArea::answer(const Device&, const ServerRequest& request, const json::value&) {
  if (pathOf(request.target) != "/v1/staff" || request.method != "GET") return std::nullopt;
  json::array staff;
  SqliteStatement read(store_.db(), "SELECT userId, fullName, role, pinHash FROM staff ORDER BY sortOrder, fullName");
  while (read.step()) {
    json::object member{{"userId", read.text(0)}, {"fullName", read.text(1)}, {"role", read.text(2)}};
    if (const auto hash = read.text(3); !hash.empty()) member["pinHash"] = hash;
    staff.push_back(std::move(member));
  }
  return jsonAnswer(200, json::object{{"staff", std::move(staff)}, {"policy", policy()}});
}

// From the store's settings: the discount limits, and each role's permission list when the
// settings change it from the role's defaults.
json::value StaffArea::policy() {
  const auto package = store_.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  const json::object* settings = catalog ? &catalog->settings : nullptr;

  json::object limits{{"WAITER", 0}, {"CASHIER", 10}, {"MANAGER", 100}, {"COURIER", 0}};
  const auto storedLimits = settingValue(settings, "staff.discount_limits");
  if (const auto* stored = storedLimits.if_object()) {
    for (const auto* role : {"WAITER", "CASHIER"}) {
      if (const auto* limit = stored->if_contains(role); limit && limit->is_number()) limits[role] = *limit;
    }
  }
  json::object policy{{"discountMaxPercent", std::move(limits)}};

  json::object permissions;
  const auto rolePermissions = settingValue(settings, "staff.role_permissions");
  if (const auto* changes = rolePermissions.if_object()) {
    for (const auto* role : {"CASHIER", "WAITER"}) {
      const auto* changed = changes->if_contains(role);
      if (!changed || !changed->is_object() || changed->get_object().empty()) continue;
      json::array list;
      for (const auto key : permissionKeys) {
        const auto* flag = changed->get_object().if_contains(key);
        if (flag && flag->is_bool() ? flag->get_bool() : inDefaults(role, key)) list.emplace_back(key);
      }
      permissions[role] = std::move(list);
    }
  }
  if (!permissions.empty()) policy["permissions"] = std::move(permissions);
  return policy;
}

} // namespace kuvel::devhub
