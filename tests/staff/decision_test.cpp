/*
 * Tests decide, which weighs a staff member's role against a permission name and, for discounts,
 * weighs the amounts against the role's percentage limit in a RolePolicy. A refusal sets
 * needsApproval to the permission that was asked for and carries a message. Acceptance leaves both
 * empty. A null member is refused before anything else.
 */
#include "staff/decision.h"

#include <gtest/gtest.h>

using namespace kuvel::staff;

namespace {

// Only the role varies between people, because decide is tested on role alone.
StaffMember person(std::string role) { return {"u-1", "Ad Soyad", std::move(role), std::nullopt, {}}; }

} // namespace

TEST(Decision, WeighsEachActionAgainstTheRoleAndItsDiscountLimit) {
  // Two policies vary the defaults: one removes the cashier's limit, and one sets it to the
  // fraction 7.5.
  auto noCashierLimit = defaultPolicy();
  noCashierLimit.discountMaxPercent.erase("CASHIER");
  auto fractional = defaultPolicy();
  fractional.discountMaxPercent["CASHIER"] = 7.5;
  const auto defaults = defaultPolicy();
  const std::string refusedAction = "Bu işlem için yetkiniz yok; müdür onayı gerekir.";

  // The first amount is taken over the second. 1000 of 10000 is exactly 10% and passes the
  // cashier's default limit, while 1001 fails. 0 of 0 is refused, and no amounts at all passes.
  // 750 of 10000 meets 7.5%, while 751 exceeds it. With no limit entry, a cashier may give 90%.
  const struct {
    const char* role;
    const char* permission;
    std::optional<DiscountAmounts> amounts;
    // Held by reference. The three policies above outlive the array.
    const RolePolicy& policy;
    bool ok;
    std::string message;
  } cases[] = {
      {"CASHIER", "sale.discount", DiscountAmounts{1000, 10000}, defaults, true, ""},
      {"CASHIER", "sale.discount", DiscountAmounts{1001, 10000}, defaults, false, "İndirim sınırınız %10; müdür onayı gerekir."},
      {"CASHIER", "sale.discount", DiscountAmounts{0, 0}, defaults, false, "İndirim sınırınız %10; müdür onayı gerekir."},
      {"CASHIER", "sale.discount", std::nullopt, defaults, true, ""},
      {"CASHIER", "sale.discount", DiscountAmounts{750, 10000}, fractional, true, ""},
      {"CASHIER", "sale.discount", DiscountAmounts{751, 10000}, fractional, false, "İndirim sınırınız %7.5; müdür onayı gerekir."},
      {"CASHIER", "sale.discount", DiscountAmounts{9000, 10000}, noCashierLimit, true, ""},
      {"WAITER", "sale.discount", std::nullopt, defaults, false, "İndirim yetkiniz yok; müdür onayı gerekir."},
      {"WAITER", "sale.discount", DiscountAmounts{1, 10000}, defaults, false, "İndirim yetkiniz yok; müdür onayı gerekir."},
      {"MANAGER", "sale.discount", DiscountAmounts{10000, 10000}, defaults, true, ""},
      {"MANAGER", "settings.manage", std::nullopt, defaults, true, ""},
      {"CASHIER", "report.day_end", std::nullopt, defaults, true, ""},
      {"WAITER", "report.day_end", std::nullopt, defaults, false, refusedAction},
      {"CASHIER", "sale.void_check", std::nullopt, defaults, false, refusedAction},
      {"WAITER", "tab.settings", std::nullopt, defaults, true, ""},
      {"COURIER", "tab.tables", std::nullopt, defaults, false, refusedAction},
      {"OWNER", "tab.tables", std::nullopt, defaults, false, refusedAction},
  };
  for (const auto& c : cases) {
    const auto who = person(c.role);
    const auto decision = decide(&who, c.permission, c.amounts, c.policy);
    EXPECT_EQ(decision.ok, c.ok) << c.role << " " << c.permission;
    EXPECT_EQ(decision.message, c.message) << c.role << " " << c.permission;
    // needsApproval must equal the permission exactly when the decision refuses, and be empty
    // otherwise.
    EXPECT_EQ(decision.needsApproval, c.ok ? std::nullopt : std::optional<std::string>(c.permission)) << c.role << " " << c.permission;
  }
}

// With no member the action is refused, and the message asks the user to sign in.
TEST(Decision, NobodySignedInMustSignInFirst) {
  const auto decision = decide(nullptr, "tab.tables", std::nullopt, defaultPolicy());
  EXPECT_FALSE(decision.ok);
  EXPECT_EQ(decision.message, "Önce giriş yapın.");
}
