#pragma once
// The delivery board: delivery checks still on their way to the guest, by where they are.
#include "domain/check.h"

#include <span>
#include <vector>

namespace kuvel::domain {

// Each list is in order of opening, earliest first.
struct DeliveryBuckets {
  std::vector<Check> waiting;   // platform orders not yet sent to the kitchen
  std::vector<Check> preparing; // in the kitchen
  std::vector<Check> ready;     // ready, courier not gone
  std::vector<Check> onTheRoad; // courier gone
};

// Platform orders and DELIVERY checks that are neither voided, expired nor completed; a platform
// order that is closed only while its courier is out, any other only once sent to the kitchen.
DeliveryBuckets deliveryBuckets(std::span<const Check> checks);

// Whether a courier has left with the check.
bool courierDeparted(const Check& c);

} // namespace kuvel::domain
