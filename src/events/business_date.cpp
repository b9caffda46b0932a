/*
 * Turns a moment into its trading-day date. It takes the local date in the given zone, steps back
 * one day when the local clock is before the cutoff, and prints the result as YYYY-MM-DD.
 */
#include "events/business_date.h"

#include "base/time_zone.h"

#include <cstdio>

namespace kuvel::events {
namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysIn(int year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
}

} // namespace

std::optional<std::string> businessDate(TimePoint at, std::string_view zone, std::string_view cutoff) {
  const auto cutoffMinute = parseClockTime(cutoff);
  const auto local = toLocal(at, zone);
  if (!cutoffMinute || !local) return std::nullopt;
  int year = local->year;
  unsigned month = local->month;
  unsigned day = local->day;
  // Stepping back crosses month and year ends. 04:30 on 1 March of a leap year gives 29 February,
  // and 04:30 on 1 January gives 31 December of the year before.
  if (local->minuteOfDay < *cutoffMinute) {
    if (day > 1) {
      --day;
    } else if (month > 1) {
      --month;
      day = daysIn(year, month);
    } else {
      --year;
      month = 12;
      day = 31;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
  return std::string(text);
}

} // namespace kuvel::events
