#pragma once
// One entry of the store's staff list, as the hub sends it.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kuvel::staff {

struct StaffMember {
  std::string userId;
  std::string fullName;
  std::string role;                   // WAITER, CASHIER, MANAGER or COURIER
  std::optional<std::string> pinHash; // without one the person cannot sign in
  boost::json::object record;         // the entry as sent, other fields included
};

// The entries that are objects with a non-empty text `userId`, in list order.
std::vector<StaffMember> readMembers(const boost::json::array& list);

// The entry without its PIN hash: what may leave the core for the screens.
boost::json::object publicRecord(const StaffMember& member);

} // namespace kuvel::staff
