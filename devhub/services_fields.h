#pragma once
// Checks of single JSON fields against their limits, for the store services' request bodies.
// A missing member and a null one are both "absent".
#include <boost/json/value.hpp>

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kuvel::devhub::fields {

// The member of an object, or null when the value is no object or lacks it.
const boost::json::value* member(const boost::json::value& object, const char* name);
bool absent(const boost::json::value* value);
// Text of `min`..`max` characters (code points).
bool isText(const boost::json::value* value, std::size_t min, std::size_t max);
// Absent, or text of at most `max` characters.
bool isOptionalText(const boost::json::value* value, std::size_t max);
// A whole number (without fraction) from `min` to `max`.
bool isInt(const boost::json::value* value, std::int64_t min, std::int64_t max);
bool isBool(const boost::json::value* value);
bool isOneOf(const boost::json::value* value, std::initializer_list<std::string_view> choices);
// YYYY-MM-DD; only the form is checked.
bool isDateText(std::string_view text);

} // namespace kuvel::devhub::fields
