#pragma once
// Whether a person may do a guarded action alone, and the words for when they may not.
#include "staff/policy.h"
#include "staff/staff_member.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::staff {

// A discount of `amountMinor` off `baseMinor`, weighed against the role's percent limit.
struct DiscountAmounts {
  std::int64_t amountMinor = 0;
  std::int64_t baseMinor = 0;
};

struct Decision {
  bool ok = false;
  std::optional<std::string> needsApproval; // the permission a manager's PIN would grant
  std::string message;                      // why not
};

// `person` nothing: nobody is signed in.
Decision decide(const StaffMember* person, std::string_view permission, const std::optional<DiscountAmounts>& amounts,
                const RolePolicy& policy);

} // namespace kuvel::staff
