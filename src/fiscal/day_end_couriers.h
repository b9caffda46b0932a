#pragma once
// Couriers' accounts for the counter and its day-end warning: the orders each courier still has on
// the road and the cash taken on delivery that has not been handed in.
#include "domain/check.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kuvel::fiscal {

struct CourierCash {
  std::string courierId;
  std::string courierName;
  std::vector<std::string> onTheRoad; // check ids whose fulfilment is not completed
  std::vector<std::string> cashOwed;  // check ids whose cash the courier has not returned
  std::int64_t cashOwedMinor = 0;
  bool operator==(const CourierCash&) const = default;
};

// Over the checks a courier has left with and that are not voided; sorted by courier name in
// Turkish alphabetical order.
std::vector<CourierCash> courierCash(std::span<const domain::Check> checks);

} // namespace kuvel::fiscal
