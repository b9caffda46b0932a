/*
 * Converts between instants and local wall time in a named zone with ICU zone data. findZone
 * caches each zone per thread, unknown names included, and offsetMillis gives a zone's total UTC
 * offset (standard plus daylight) at a UTC instant. toLocal adds that offset and splits the result
 * into date, weekday and minute; fromLocal goes the other way by subtracting an offset found in
 * two passes. parseClockTime reads the "HH:MM" texts that schedules and cutoffs use.
 */
#include "base/time_zone.h"

#include <unicode/timezone.h>

#include <chrono>
#include <map>
#include <memory>

namespace kuvel {
namespace {

// Zones are looked up often (menus, schedules) and never change while running.
const icu::TimeZone* findZone(std::string_view name) {
  // Each thread keeps its own cache, so no locking is needed; std::less<> lets a string_view be
  // looked up without building a string.
  thread_local std::map<std::string, std::unique_ptr<icu::TimeZone>, std::less<>> zones;
  auto found = zones.find(name);
  if (found == zones.end()) {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()))));
    // ICU answers an unknown name with its unknown zone and not with null, so that answer is
    // stored as null; a bad name is then resolved only once.
    if (zone && *zone == icu::TimeZone::getUnknown()) zone.reset();
    found = zones.emplace(std::string(name), std::move(zone)).first;
  }
  return found->second.get();
}

std::optional<std::int64_t> offsetMillis(const icu::TimeZone& zone, std::int64_t utcMillis) {
  std::int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // false means the time is UTC, so the offset in force at that instant comes back.
  zone.getOffset(static_cast<UDate>(utcMillis), false, raw, dst, status);
  if (U_FAILURE(status)) return std::nullopt;
  return std::int64_t(raw) + dst;
}

} // namespace

std::optional<LocalDateTime> toLocal(TimePoint at, std::string_view zoneName) {
  using namespace std::chrono;
  const auto* zone = findZone(zoneName);
  if (!zone) return std::nullopt;
  auto utc = floor<milliseconds>(at);
  auto offset = offsetMillis(*zone, utc.time_since_epoch().count());
  if (!offset) return std::nullopt;
  // Adding the offset and then using calendar arithmetic as if it were UTC gives local fields: a
  // UTC 21:30 with a +3 h offset is 00:30 of the next day, minuteOfDay 30.
  auto local = utc + milliseconds(*offset);
  auto dayStart = floor<days>(local);
  year_month_day date(dayStart);
  LocalDateTime out;
  out.year = static_cast<int>(date.year());
  out.month = static_cast<unsigned>(date.month());
  out.day = static_cast<unsigned>(date.day());
  // iso_encoding gives 1 for Monday through 7 for Sunday, as LocalDateTime documents.
  out.dayOfWeek = static_cast<int>(weekday(dayStart).iso_encoding());
  out.minuteOfDay = static_cast<int>(duration_cast<minutes>(local - dayStart).count());
  return out;
}

std::optional<TimePoint> fromLocal(int year, unsigned month, unsigned day, int minuteOfDay, std::string_view zoneName) {
  using namespace std::chrono;
  const auto* zone = findZone(zoneName);
  if (!zone) return std::nullopt;
  auto firstOfMonth = sys_days(year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{1}});
  // Adding days(day - 1) to the first of the month lets a day past the month's end roll over: day
  // 32 of January is 1 February.
  auto wall = (firstOfMonth + days(day - 1) + minutes(minuteOfDay)).time_since_epoch();
  std::int64_t wallMs = duration_cast<milliseconds>(wall).count();
  auto first = offsetMillis(*zone, wallMs);
  if (!first) return std::nullopt;
  // The wall time read as UTC only guesses the instant; the offset at that guess is used again.
  // With a +3 h offset, 10:00 local guesses 07:00 UTC, and the offset in force at 07:00 UTC gives
  // the answer.
  auto second = offsetMillis(*zone, wallMs - *first);
  if (!second) return std::nullopt;
  return TimePoint(duration_cast<TimePoint::duration>(milliseconds(wallMs - *second)));
}

std::optional<int> parseClockTime(std::string_view text) {
  // Exactly two digits on each side: "7:30" and "07:30:00" are refused.
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  for (std::size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  int h = (text[0] - '0') * 10 + (text[1] - '0');
  int m = (text[3] - '0') * 10 + (text[4] - '0');
  if (h > 23 || m > 59) return std::nullopt;
  // "07:30" gives 450; "24:00" was refused above.
  return h * 60 + m;
}

} // namespace kuvel
