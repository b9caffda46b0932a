/*
 * Tests readPolicy, which accepts a hub policy only when it has a discountMaxPercent object, and
 * can(), which answers a role's permission from that policy over built-in defaults. It also tests
 * hubRolePolicy, which builds the hub's policy from store settings.
 */
#include "staff/policy.h"

#include "staff/permissions.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace kuvel::staff;
namespace json = boost::json;

TEST(RolePolicy, AHubListReplacesTheRolesWholeDefaultList) {
  // A role listed under permissions gets exactly that list, so the waiter keeps tab.tables but
  // loses tab.orders and sale.hold.
  const auto policy = readPolicy(json::parse(R"({"discountMaxPercent":{"WAITER":0},"permissions":{"WAITER":["tab.tables"]}})"));
  ASSERT_TRUE(policy);
  EXPECT_TRUE(can("WAITER", "tab.tables", *policy));
  EXPECT_FALSE(can("WAITER", "tab.orders", *policy));
  EXPECT_FALSE(can("WAITER", "sale.hold", *policy));
  EXPECT_TRUE(can("CASHIER", "report.day_end", *policy)) << "roles without a list keep their defaults";
  EXPECT_FALSE(can("CASHIER", "payment.refund", *policy));
  EXPECT_TRUE(can("MANAGER", "payment.refund", *policy));
}

TEST(RolePolicy, AValueWithoutDiscountLimitsIsNoPolicy) {
  // An array, an empty object, limits given as an array, and permissions without limits all give
  // no policy.
  for (const char* text : {R"([])", R"({})", R"({"discountMaxPercent":[0,10]})", R"({"permissions":{}})"})
    EXPECT_FALSE(readPolicy(json::parse(text))) << text;
}

TEST(RolePolicy, TheHubDerivesItFromTheStoreSettings) {
  EXPECT_EQ(json::value(hubRolePolicy(nullptr)), json::parse(R"({"discountMaxPercent":{"WAITER":0,"CASHIER":10,"MANAGER":100,"COURIER":0}})"));

  json::object settings{{"staff.discount_limits", json::parse(R"({"WAITER":5,"CASHIER":20})")},
                        {"staff.role_permissions", json::parse(R"({"WAITER":{"sale.hold":false,"report.day_end":true,"sale.fly":true},
                                                                   "CASHIER":{}})")}};
  // The waiter's switches apply over its defaults: sale.hold is removed, report.day_end is added
  // and sale.fly is absent. The cashier's empty map yields no cashier list.
  EXPECT_EQ(json::value(hubRolePolicy(&settings)), json::parse(R"({
    "discountMaxPercent":{"WAITER":5,"CASHIER":20,"MANAGER":100,"COURIER":0},
    "permissions":{"WAITER":["sale.recall","payment.collect","table.move","table.merge","account.collect","report.day_end",
                             "tab.tables","tab.orders","tab.delivery","tab.platforms","tab.refunds","tab.accounts","tab.shift",
                             "tab.reports","tab.settings"]}})"));

  // Values the registry refuses give its defaults.
  json::object refused{{"staff.discount_limits", json::parse(R"({"WAITER":5,"CASHIER":150})")},
                       {"staff.role_permissions", json::parse(R"({"WAITER":["tab.tables"]})")}};
  EXPECT_EQ(json::value(hubRolePolicy(&refused)), json::value(hubRolePolicy(nullptr)));
}
