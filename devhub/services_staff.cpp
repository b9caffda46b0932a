/*
 * Creates, seeds and serves the store's staff roster in the `staff` table. The first construction,
 * when the table does not yet exist, creates it and inserts the demo members in one transaction,
 * storing each PIN only as a salted hash. Later constructions leave the table as it is. The GET
 * route lists members in sortOrder with their hashes, together with the role policy taken from the
 * catalogue settings. `staffNames` reads the same table into an id-to-name map.
 */
#include "devhub/services_staff.h"

#include "devhub/answers.h"

#include "base/random.h"
#include "catalog/catalog.h"
#include "staff/pin_hash.h"
#include "staff/policy.h"

#include <array>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Iteration count passed to `pinHash` for every seeded hash.
constexpr int pinIterations = 100000;

// Plain C strings keep the demo array constexpr.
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

// Draws a fresh 16-byte random salt on each call, so members who share a PIN still get different
// hashes.
std::string newPinHash(std::string_view pin) {
  std::array<std::uint8_t, 16> salt{};
  randomBytes(salt);
  return staff::pinHash(pin, salt, pinIterations);
}

} // namespace

// Reads every row on each call. Because userId is the primary key, no emplace is skipped as a
// duplicate.
std::map<std::string, std::string> staffNames(SqliteDb& db) {
  std::map<std::string, std::string> names;
  SqliteStatement read(db, "SELECT userId, fullName FROM staff");
  while (read.step()) names.emplace(read.text(0), read.text(1));
  return names;
}

StaffArea::StaffArea(HubStore& store) : store_(store) {
  auto& db = store_.db();
  // The table's existence, rather than CREATE IF NOT EXISTS, decides seeding, so a roster already
  // in place is never re-seeded or duplicated.
  SqliteStatement exists(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'staff'");
  if (exists.step() && exists.integer(0) > 0) return;
  db.transaction([&] {
    db.exec("CREATE TABLE staff (userId TEXT PRIMARY KEY, fullName TEXT NOT NULL, role TEXT NOT NULL, pinHash TEXT, sortOrder INTEGER NOT NULL)");
    // Pre-incremented, so sortOrder runs 1, 2, 3… in the array's order.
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

// Ignores the device and body and handles only GET /v1/staff.
std::optional<ServerResponse> StaffArea::answer(const Device&, const ServerRequest& request, const json::value&) {
  if (pathOf(request.target) != "/v1/staff" || request.method != "GET") return std::nullopt;
  json::array staff;
  SqliteStatement read(store_.db(), "SELECT userId, fullName, role, pinHash FROM staff ORDER BY sortOrder, fullName");
  while (read.step()) {
    json::object member{{"userId", read.text(0)}, {"fullName", read.text(1)}, {"role", read.text(2)}};
    // The `pinHash` column allows no value. When the read gives empty text, the member is listed
    // without a `pinHash` key.
    if (const auto hash = read.text(3); !hash.empty()) member["pinHash"] = hash;
    staff.push_back(std::move(member));
  }
  return jsonAnswer(200, json::object{{"staff", std::move(staff)}, {"policy", policy()}});
}

// From the store's settings: the discount limits, and each role's permission list when the
// settings change it from the role's defaults.
json::value StaffArea::policy() {
  // With no catalogue package, or one that `readCatalog` does not turn into a catalogue,
  // `hubRolePolicy` gets null settings.
  const auto package = store_.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  return staff::hubRolePolicy(catalog ? &catalog->settings : nullptr);
}

} // namespace kuvel::devhub
