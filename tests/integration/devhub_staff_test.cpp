// The hub's staff roster: hashed PINs a device can check, and the role policy from the store's
// settings.
#include "support/devhub_fixture.h"

#include "catalog/catalog_write.h"
#include "devhub/demo_catalog.h"
#include "devhub/services_staff.h"
#include "staff/pin_hash.h"
#include "base/digest.h"

#include <gtest/gtest.h>

using namespace kuvel;
using kuvel::test::Device;
using kuvel::test::Hub;
namespace json = boost::json;

namespace {

// Cuts `text` at every `by` and keeps empty pieces: "a$$b" gives {"a", "", "b"}, text without `by`
// gives one piece holding all of it, and "" gives {""}. For a "pbkdf2$rounds$salt$key" hash, piece
// 2 is the salt.
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + 1) parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// What a device does with a delivered hash.
using staff::pinMatches;

} // namespace

TEST(DevHubStaff, DemoRosterCarriesEachRoleWithPinHashesOnly) {
  Hub hub;
  Device pos(hub, "POS");
  int status = 0;
  const auto answer = pos.signedCall("GET", "/v1/staff", "", &status);
  ASSERT_EQ(status, 200);
  const auto& staff = answer.at("staff").as_array();
  // The demo roster has four members in the order MANAGER, CASHIER, WAITER, COURIER; the indexed
  // loop below relies on that order.
  ASSERT_EQ(staff.size(), 4u);
  const std::pair<const char*, const char*> rolesAndPins[] = {{"MANAGER", "1234"}, {"CASHIER", "1111"}, {"WAITER", "2222"}, {"COURIER", "3333"}};
  for (std::size_t i = 0; i < staff.size(); ++i) {
    const auto& member = staff[i].as_object();
    EXPECT_EQ(member.at("role"), rolesAndPins[i].first);
    const std::string hash(member.at("pinHash").as_string());
    // Each hash must carry the pbkdf2 scheme and must not contain the PIN's digits verbatim. It
    // must also verify with the member's PIN and fail with 9999.
    EXPECT_TRUE(hash.starts_with("pbkdf2$")) << hash;
    EXPECT_EQ(hash.find(rolesAndPins[i].second), std::string::npos) << "plain PIN in " << hash;
    EXPECT_TRUE(pinMatches(rolesAndPins[i].second, hash));
    EXPECT_FALSE(pinMatches("9999", hash));
  }
  // Each member has a salt of their own.
  EXPECT_NE(split(std::string(staff[0].at("pinHash").as_string()), '$')[2], split(std::string(staff[1].at("pinHash").as_string()), '$')[2]);
  // With no staff settings in the demo catalog, the policy carries only default discount caps per
  // role.
  EXPECT_EQ(answer.at("policy"), json::parse(R"({"discountMaxPercent":{"WAITER":0,"CASHIER":10,"MANAGER":100,"COURIER":0}})"));
}

TEST(DevHubStaff, HashFollowsThePbkdf2Form) {
  // RFC 7914's PBKDF2-HMAC-SHA256 vector: "passwd", salt "salt", 1 round, first 32 bytes.
  const std::string_view salt = "salt";
  // The salt's characters are passed as raw bytes, with 1 round. The hash is the $-joined scheme,
  // round count, encoded salt and encoded key.
  EXPECT_EQ(staff::pinHash("passwd", std::span(reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()), 1), "pbkdf2$1$c2FsdA$VawEblbjCJ_sFpHCJUS2BflBhSFt3gRl5oudV8INrLw");
}

TEST(DevHubStaff, PolicyFollowsTheStoreSettings) {
  Hub hub;
  Device pos(hub, "POS");
  // Works on a copy of the demo catalog, then publishes the copy.
  auto catalog = std::make_shared<Catalog>(*devhub::demoCatalog(""));
  // Only WAITER and CASHIER caps are set; MANAGER and COURIER keep their defaults, as the policy
  // check below shows.
  catalog->settings["staff.discount_limits"] = json::parse(R"({"WAITER":5,"CASHIER":20})");
  json::object waiter;
  // Turns off fourteen permission keys for the waiter.
  for (const auto* key : {"sale.hold", "sale.recall", "payment.collect", "table.move", "table.merge", "account.collect", "tab.orders", "tab.delivery",
                          "tab.platforms", "tab.refunds", "tab.accounts", "tab.shift", "tab.reports", "tab.settings"}) {
    waiter[key] = false;
  }
  // The cashier is granted `sale.discount` on top of the defaults.
  catalog->settings["staff.role_permissions"] = {{"WAITER", waiter}, {"CASHIER", {{"sale.discount", true}}}};
  const auto body = writeCatalog(*catalog);
  // Publishes the rewritten catalog under the next version with its SHA-256 hex digest;
  // `/v1/staff` then builds its policy from these settings.
  hub.store.setCatalogPackage({catalog->version + 1, sha256Hex(body), body});

  const auto policy = pos.signedCall("GET", "/v1/staff").at("policy");
  EXPECT_EQ(policy.at("discountMaxPercent"), json::parse(R"({"WAITER":5,"CASHIER":20,"MANAGER":100,"COURIER":0})"));
  // With those fourteen keys off, `tab.tables` is the waiter's only permission left.
  EXPECT_EQ(policy.at("permissions").at("WAITER"), json::parse(R"(["tab.tables"])"));
  const auto& cashier = policy.at("permissions").at("CASHIER").as_array();
  // The explicitly granted key comes first, ahead of the cashier's defaults.
  EXPECT_EQ(cashier.front(), "sale.discount");
  EXPECT_EQ(cashier.size(), 17u); // the 16 defaults and the discount
}
