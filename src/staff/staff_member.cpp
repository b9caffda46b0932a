/*
 * Reads the hub's staff entries into StaffMember values, and strips the PIN hash from a record
 * before it leaves the core.
 */
#include "staff/staff_member.h"

namespace json = boost::json;

namespace kuvel::staff {
namespace {

// A missing or non-string field gives nothing; readMembers turns that into an empty name or role,
// or an absent hash.
std::optional<std::string> textOf(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

} // namespace

std::vector<StaffMember> readMembers(const json::array& list) {
  std::vector<StaffMember> members;
  for (const auto& entry : list) {
    const auto* record = entry.if_object();
    if (!record) continue;
    auto userId = textOf(*record, "userId");
    if (!userId || userId->empty()) continue;
    members.push_back({std::move(*userId), textOf(*record, "fullName").value_or(""), textOf(*record, "role").value_or(""),
                       textOf(*record, "pinHash"), *record});
  }
  return members;
}

json::object publicRecord(const StaffMember& member) {
  auto record = member.record;
  record.erase("pinHash");
  return record;
}

} // namespace kuvel::staff
