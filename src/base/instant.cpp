/*
 * Reads and writes instants as ISO-8601 text and converts them to and from Unix milliseconds.
 * parseInstant checks fixed positions with the digits helper, reads optional seconds, fraction and
 * offset, then shifts the wall time by the offset to reach UTC; formatInstant always writes UTC
 * with three fraction digits.
 */
#include "base/instant.h"

#include <chrono>
#include <cstdio>

namespace kuvel {
namespace {

// Reads exactly `count` decimal digits starting at `at` into `out`; it gives false if the text
// ends too early or any character is not a digit, so a sign or space inside a field fails.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

} // namespace

std::optional<TimePoint> parseInstant(std::string_view t) {
  using namespace std::chrono;
  int y, mo, d, h, mi, s = 0;
  if (!digits(t, 0, 4, y) || t.size() < 16 || t[4] != '-' || !digits(t, 5, 2, mo) || t[7] != '-' ||
      !digits(t, 8, 2, d) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || !digits(t, 11, 2, h) ||
      t[13] != ':' || !digits(t, 14, 2, mi))
    return std::nullopt;
  std::size_t at = 16;
  std::int64_t ms = 0;
  if (at < t.size() && t[at] == ':') {
    if (!digits(t, at + 1, 2, s)) return std::nullopt;
    at += 3;
    if (at < t.size() && t[at] == '.') {
      ++at;
      std::size_t start = at;
      int scale = 100;
      // Fraction digits are weighted 100, 10, 1 and then 0, so ".25" gives 250 ms and digits past
      // the third are dropped rather than rounded: ".1239" gives 123.
      while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
        ms += (t[at] - '0') * scale;
        scale /= 10;
        ++at;
      }
      if (at == start) return std::nullopt;
    }
  }
  int offsetMinutes = 0;
  if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
    ++at;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    int sign = t[at] == '-' ? -1 : 1;
    int oh, om;
    if (!digits(t, at + 1, 2, oh)) return std::nullopt;
    std::size_t next = at + 3;
    if (next < t.size() && t[next] == ':') ++next;
    if (!digits(t, next, 2, om) || oh > 23 || om > 59) return std::nullopt;
    offsetMinutes = sign * (oh * 60 + om);
    at = next + 2;
  } else {
    return std::nullopt;
  }
  // Field ranges are checked only here, once the whole text is read; a second of 60 is accepted,
  // and the date check below refuses days such as February 30.
  if (at != t.size() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  // The offset is subtracted to reach UTC: 15:00 at +03:00 becomes 12:00.
  auto utc = (sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms) - minutes(offsetMinutes)).time_since_epoch();
  // A time point holds about 292 years either side of 1970; later or earlier texts name no
  // instant this system can hold.
  constexpr auto limit = duration_cast<milliseconds>(TimePoint::duration::max()) - milliseconds(1);
  if (utc > limit || utc < -limit) return std::nullopt;
  return TimePoint(duration_cast<TimePoint::duration>(utc));
}

std::string formatInstant(TimePoint at) {
  using namespace std::chrono;
  auto ms = floor<milliseconds>(at);
  // floor, not a cast, so an instant before 1970 still lands on the start of its own day and the
  // time of day stays positive.
  auto dayStart = floor<days>(ms);
  year_month_day date(dayStart);
  hh_mm_ss<milliseconds> time(ms - dayStart);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

std::int64_t unixMillis(TimePoint at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

TimePoint fromUnixMillis(std::int64_t ms) {
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::milliseconds(ms)));
}

} // namespace kuvel
