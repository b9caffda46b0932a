#pragma once
// Local calendar time in a named time zone (ICU's own zone data). The store's zone is
// "Europe/Istanbul" and its trading day changes at 05:00.
#include "base/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace kuvel {

inline constexpr std::string_view storeTimeZone = "Europe/Istanbul";

struct LocalDateTime {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  int dayOfWeek = 0;   // 1 = Monday ... 7 = Sunday
  int minuteOfDay = 0; // 0 ... 1439
};

// Nothing when the zone is unknown.
std::optional<LocalDateTime> toLocal(TimePoint at, std::string_view zone);

// The instant a local wall time names, with the zone's offset at that instant (two passes, so an
// offset change between the guess and the answer is honoured). Day overflow is allowed (day 32).
std::optional<TimePoint> fromLocal(int year, unsigned month, unsigned day, int minuteOfDay, std::string_view zone);

// "HH:MM" as minutes since midnight, or nothing.
std::optional<int> parseClockTime(std::string_view text);

} // namespace kuvel
