/*
 * Decides whether a signed-in person may do a guarded action without a manager. A discount is
 * checked against the role's percent limit in the policy, and any other permission goes through
 * can. A refusal names the permission a manager could grant and carries a Turkish message.
 */
#include "staff/decision.h"

#include <cmath>
#include <cstdio>

namespace kuvel::staff {
namespace {

// A percent as people write it: "10", "7.5".
std::string percentText(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", percent);
  return text;
}

Decision refused(std::string_view permission, std::string message) { return {false, std::string(permission), std::move(message)}; }

} // namespace

Decision decide(const StaffMember* person, std::string_view permission, const std::optional<DiscountAmounts>& amounts,
                const RolePolicy& policy) {
  if (!person) return {false, std::nullopt, "Önce giriş yapın."};
  if (permission == "sale.discount") {
    const auto limit = policy.discountMaxPercent.find(person->role);
    // A role without an entry has no percent limit.
    if (limit == policy.discountMaxPercent.end()) return {true, {}, {}};
    const double percent = limit->second;
    if (percent <= 0) return refused(permission, "İndirim yetkiniz yok; müdür onayı gerekir.");
    if (amounts &&
        (amounts->baseMinor <= 0 ||
         static_cast<double>(amounts->amountMinor) * 100.0 / static_cast<double>(amounts->baseMinor) > percent + 1e-9)) {
      return refused(permission, "İndirim sınırınız %" + percentText(percent) + "; müdür onayı gerekir.");
    }
    return {true, {}, {}};
  }
  if (can(person->role, permission, policy)) return {true, {}, {}};
  return refused(permission, "Bu işlem için yetkiniz yok; müdür onayı gerekir.");
}

} // namespace kuvel::staff
