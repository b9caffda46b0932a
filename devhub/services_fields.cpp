/*
 * Holds predicates over single JSON values for the service validators. Each takes the pointer
 * `member` returns, which is null when the member is missing. Only `absent` and `isOptionalText`
 * accept null or a JSON null; the others return false for it. Text limits count characters through
 * `characterCount`, not bytes.
 */
#include "devhub/services_fields.h"

#include "base/turkish_text.h"

#include <boost/json/object.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace json = boost::json;

namespace kuvel::devhub::fields {

const json::value* member(const json::value& object, const char* name) {
  const auto* fields = object.if_object();
  return fields ? fields->if_contains(name) : nullptr;
}

bool absent(const json::value* value) { return !value || value->is_null(); }

bool isText(const json::value* value, std::size_t min, std::size_t max) {
  if (!value || !value->is_string()) return false;
  const auto length = characterCount(value->get_string());
  return length >= min && length <= max;
}

bool isOptionalText(const json::value* value, std::size_t max) { return absent(value) || isText(value, 0, max); }

bool isInt(const json::value* value, std::int64_t min, std::int64_t max) {
  if (!value) return false;
  if (value->is_int64()) return value->get_int64() >= min && value->get_int64() <= max;
  // Boost stores a positive number above the int64 range as uint64. It is never negative, so `min`
  // is clamped to 0 and a negative `max` rejects it outright.
  if (value->is_uint64()) return max >= 0 && value->get_uint64() >= static_cast<std::uint64_t>(std::max<std::int64_t>(min, 0)) && value->get_uint64() <= static_cast<std::uint64_t>(max);
  if (value->is_double()) {
    const double d = value->get_double();
    // A double passes only when it has no fraction: 3.0 within 1–5 passes, 3.5 fails.
    return std::trunc(d) == d && d >= static_cast<double>(min) && d <= static_cast<double>(max);
  }
  return false;
}

bool isBool(const json::value* value) { return value && value->is_bool(); }

bool isOneOf(const json::value* value, std::initializer_list<std::string_view> choices) {
  return value && value->is_string() && std::find(choices.begin(), choices.end(), std::string_view(value->get_string())) != choices.end();
}

bool isDateText(std::string_view text) {
  // Only digit positions and the two dashes are checked, so a month of 13 still passes.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

} // namespace kuvel::devhub::fields
