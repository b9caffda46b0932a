#pragma once
// What the counter warns about before its Z closes the fiscal day.
#include "domain/check.h"

#include <span>
#include <string>
#include <vector>

namespace kuvel::fiscal {

// Cash the couriers still hold, an open cash shift, and the counter's own open checks; in that order.
std::vector<std::string> dayEndWarnings(std::span<const domain::Check> checks, const std::string& counterDeviceId, bool shiftOpen);

inline constexpr const char* kDayEndConfirmation = "Z raporu günü kapatır. Devam edilsin mi?";

} // namespace kuvel::fiscal
