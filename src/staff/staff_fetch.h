#pragma once
// How the staff list reaches this module: the runtime hands over a function that sends
// GET /v1/staff to the store hub and answers the status with the JSON body, or nothing when no
// hub answered.
#include <boost/json/value.hpp>

#include <functional>
#include <optional>

namespace kuvel::staff {

struct StaffAnswer {
  int status = 0;
  boost::json::value body;
};

using StaffFetch = std::function<void(std::function<void(std::optional<StaffAnswer>)> done)>;

} // namespace kuvel::staff
