#pragma once
// The trading day a moment belongs to: its local date in the store's zone, stepped back one day
// before the cutoff (05:00), so a night's late sales count to the evening they began.
#include "base/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace kuvel::events {

inline constexpr std::string_view kDefaultCutoff = "05:00";

// "YYYY-MM-DD", or nothing for an unknown zone or a cutoff that is not HH:MM.
std::optional<std::string> businessDate(TimePoint at, std::string_view zone = "Europe/Istanbul", std::string_view cutoff = kDefaultCutoff);

} // namespace kuvel::events
