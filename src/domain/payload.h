#pragma once
// Reading event payloads. The hub lets through only payloads that keep the event contract, so a
// missing field or a field of the wrong kind is a fault (std::invalid_argument); an integer outside
// the safe range is a RangeFailure naming the field.
#include "base/enums.h"
#include "domain/check.h"

#include <boost/json/object.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::domain::payload {

// The field, or nothing when it is absent or null.
const boost::json::value* find(const boost::json::object& payload, std::string_view name);

std::string text(const boost::json::object& payload, std::string_view name);
std::optional<std::string> optionalText(const boost::json::object& payload, std::string_view name);

// An integer field, or nothing when its value is a number but not a safe integer, for the rules that
// refuse such amounts with their own error.
std::optional<std::int64_t> safeInteger(const boost::json::object& payload, std::string_view name);
std::int64_t integer(const boost::json::object& payload, std::string_view name);
std::optional<std::int64_t> optionalInteger(const boost::json::object& payload, std::string_view name);

std::vector<std::string> texts(const boost::json::object& payload, std::string_view name);
std::optional<std::vector<std::string>> optionalTexts(const boost::json::object& payload, std::string_view name);
const boost::json::array& list(const boost::json::object& payload, std::string_view name);
const boost::json::object& record(const boost::json::object& payload, std::string_view name);

[[noreturn]] void malformed(std::string_view name, std::string_view expected);

template <class E> E enumeration(const boost::json::object& payload, std::string_view name) {
  auto value = parseEnum<E>(text(payload, name));
  if (!value) malformed(name, "a known value");
  return *value;
}

template <class E> std::optional<E> optionalEnumeration(const boost::json::object& payload, std::string_view name) {
  if (!find(payload, name)) return std::nullopt;
  return enumeration<E>(payload, name);
}

// A line record of LINES_ADDED or CHECK_MERGED_IN, as an ACTIVE unsent line.
CheckLine line(const boost::json::value& record);
// The line record an event carries for a line: every field of the record, none of its life in
// the check (status, round, void).
boost::json::object lineRecord(const CheckLine& line);

} // namespace kuvel::domain::payload
