/*
 * Turns one JSON value from a data record into the text a template field prints, according to the
 * field's format. Unformatted and case-changing formats go through plainText. Money reads a whole
 * number of minor units through wholeNumber. The time formats read an instant through instantOf,
 * convert it with toLocal and build "dd.mm.yyyy" and "hh:mm" by hand. A value that a step cannot
 * read gives an empty string, never an error.
 */
#include "printing/template_format.h"

#include "base/instant.h"
#include "base/money_text.h"
#include "base/time_zone.h"
#include "base/turkish_text.h"

#include <boost/json/value.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace kuvel::printing {
namespace {

// Objects, arrays and null fall to the default branch and print empty.
std::string plainText(const boost::json::value& value) {
  switch (value.kind()) {
  case boost::json::kind::string: return std::string(value.get_string());
  case boost::json::kind::int64: return std::to_string(value.get_int64());
  case boost::json::kind::uint64: return std::to_string(value.get_uint64());
  case boost::json::kind::double_: {
    char digits[32];
    // std::to_chars with no format or precision writes the shortest text that reads back as the
    // same double, so 1.5 prints "1.5" rather than "1.500000".
    const auto end = std::to_chars(digits, digits + sizeof digits, value.get_double()).ptr;
    return std::string(digits, end);
  }
  case boost::json::kind::bool_: return value.get_bool() ? "true" : "false";
  default: return {};
  }
}

std::optional<std::int64_t> wholeNumber(const boost::json::value& value) {
  if (value.is_int64()) return value.get_int64();
  if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(value.get_uint64());
  // Doubles are rounded half away from zero (12.5 gives 13); the 9.2e18 bound stays under the
  // int64 maximum, so llround cannot overflow, and NaN or infinity is refused.
  if (value.is_double() && std::isfinite(value.get_double()) && std::abs(value.get_double()) < 9.2e18) return std::llround(value.get_double());
  return std::nullopt;
}

std::optional<TimePoint> instantOf(const boost::json::value& value) {
  // Clock ticks are nanoseconds: beyond about ±290 years from 1970 they would overflow.
  constexpr std::int64_t maxMillis = 8'000'000'000'000;
  if (value.is_string()) return parseInstant(value.get_string());
  // Numbers count as Unix milliseconds; 8e12 ms is about 253 years, inside the nanosecond range.
  if (const auto ms = wholeNumber(value); ms && *ms >= -maxMillis && *ms <= maxMillis) return fromUnixMillis(*ms);
  return std::nullopt;
}

// Keeps only the last two decimal digits with a leading zero, e.g. 7 gives "07".
std::string twoDigits(long long v) { return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

std::string localTime(const boost::json::value& value, FieldFormat format, std::string_view timeZone) {
  const auto at = instantOf(value);
  const auto local = at ? toLocal(*at, timeZone) : std::nullopt;
  if (!local) return {};
  const std::string date = twoDigits(local->day) + "." + twoDigits(local->month) + "." + std::to_string(local->year);
  // minuteOfDay 750 gives "12:30".
  const std::string time = twoDigits(local->minuteOfDay / 60) + ":" + twoDigits(local->minuteOfDay % 60);
  if (format == FieldFormat::DATE) return date;
  if (format == FieldFormat::TIME) return time;
  return date + " " + time;
}

} // namespace

std::string formatField(const boost::json::value* value, FieldFormat format, std::string_view timeZone) {
  if (value == nullptr || value->is_null()) return {};
  switch (format) {
  case FieldFormat::NONE: return plainText(*value);
  case FieldFormat::UPPER: return turkishUpper(plainText(*value));
  case FieldFormat::LOWER: return turkishLower(plainText(*value));
  case FieldFormat::MONEY: {
    const auto minor = wholeNumber(*value);
    // A string, a fraction-free overflow or any unreadable value prints empty rather than "0,00".
    return minor ? formatMoneyNumber(*minor) : std::string();
  }
  case FieldFormat::TIME:
  case FieldFormat::DATE:
  case FieldFormat::DATETIME: return localTime(*value, format, timeZone);
  }
  // Reached only for a FieldFormat value outside the listed enumerators.
  return {};
}

} // namespace kuvel::printing
