/*
 * Validation helpers for route bodies. The free fields:: checks each test one value and answer yes
 * or no. BodyFields wraps one body object: each reader both returns a value and records a failure,
 * keeping only the first message for refusal to answer with. Readers treat absent and null alike,
 * and required readers return empty text or zero on failure, so callers must test ok() before
 * using their results. A nested record gets its own BodyFields and hands its failure up with
 * include.
 */
#include "devhub/services_limits.h"

#include "base/ids.h"
#include "base/turkish_text.h"
#include "devhub/answers.h"

#include <boost/json/object.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace json = boost::json;

namespace kuvel::devhub {

namespace fields {

const json::value* member(const json::value& object, const char* name) {
  const auto* members = object.if_object();
  // A value that is not an object gives null rather than throwing.
  return members ? members->if_contains(name) : nullptr;
}

bool absent(const json::value* value) { return !value || value->is_null(); }

bool isText(const json::value* value, std::size_t min, std::size_t max) {
  if (!value || !value->is_string()) return false;
  const auto length = characterCount(value->get_string());
  return length >= min && length <= max;
}

bool isOptionalText(const json::value* value, std::size_t max) { return absent(value) || isText(value, 0, max); }

bool isInt(const json::value* value, std::int64_t min, std::int64_t max) {
  const auto number = value ? safeInteger(*value) : std::nullopt;
  return number && *number >= min && *number <= max;
}

bool isBool(const json::value* value) { return value && value->is_bool(); }

bool isOneOf(const json::value* value, std::initializer_list<std::string_view> choices) {
  return value && value->is_string() && std::find(choices.begin(), choices.end(), std::string_view(value->get_string())) != choices.end();
}

bool isDateText(std::string_view text) {
  // Only the dashes and the digits at the other eight positions are checked, so a month of 13
  // still passes.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

} // namespace fields

// A body that is not an object fails at once with message, and every reader then sees its members
// as missing.
BodyFields::BodyFields(const json::value& body, std::string message) : object_(body.if_object()) {
  if (!object_) failure_ = std::move(message);
}

const json::value* BodyFields::member(const char* name) const {
  const auto* value = object_ ? object_->if_contains(name) : nullptr;
  return fields::absent(value) ? nullptr : value;
}

void BodyFields::fail(const std::string& message) {
  // Later failures are dropped, so the refusal names the first problem found.
  if (!failure_) failure_ = message;
}

void BodyFields::require(bool condition, const std::string& message) {
  if (!condition) fail(message);
}

void BodyFields::include(const BodyFields& nested) {
  if (nested.failure_) fail(*nested.failure_);
}

// Falls back to a generic message when no failure was recorded.
ServerResponse BodyFields::refusal() const { return devhub::refusal(400, "BAD_REQUEST", failure_.value_or("İstek gövdesi geçersiz")); }

std::optional<std::string> BodyFields::optionalText(const char* name, std::size_t min, std::size_t max, Trim trim, const std::string& message) {
  const auto* value = member(name);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    fail(message);
    return std::nullopt;
  }
  // With Trim::yes the text is trimmed before the length check, so surrounding spaces do not
  // count.
  std::string text(trim == Trim::yes ? trimmed(value->get_string()) : std::string_view(value->get_string()));
  // Blank text counts as missing rather than too short: the optional reader gives nothing without
  // failing, and text() then records its message.
  if (text.empty() && trim == Trim::yes && min > 0) return std::nullopt;
  const auto length = characterCount(text);
  if (length < min || length > max) {
    fail(message);
    return std::nullopt;
  }
  return text;
}

std::string BodyFields::text(const char* name, std::size_t min, std::size_t max, Trim trim, const std::string& message) {
  auto text = optionalText(name, min, max, trim, message);
  // A missing value fails only here, in the required form, and the result on failure is empty
  // text.
  if (!text) fail(message);
  return text.value_or("");
}

std::optional<std::int64_t> safeInteger(const json::value& value) {
  // int64 values are taken as they are; uint64 values only up to 2^53−1.
  if (value.is_int64()) return value.get_int64();
  if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(kMaxSafeInteger)) return static_cast<std::int64_t>(value.get_uint64());
  if (value.is_double()) {
    const double d = value.get_double();
    // A double must be whole and within ±(2^53−1): 3.0 gives 3, while 3.5 and 1e20 give nothing.
    if (d == static_cast<double>(static_cast<std::int64_t>(d)) && std::abs(d) <= static_cast<double>(kMaxSafeInteger)) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<std::int64_t> BodyFields::optionalInteger(const char* name, std::int64_t min, std::int64_t max, const std::string& message) {
  const auto* value = member(name);
  if (!value) return std::nullopt;
  const auto number = safeInteger(*value);
  if (!number || *number < min || *number > max) {
    fail(message);
    return std::nullopt;
  }
  return number;
}

std::int64_t BodyFields::integer(const char* name, std::int64_t min, std::int64_t max, const std::string& message) {
  const auto number = optionalInteger(name, min, max, message);
  if (!number) fail(message);
  // Zero on failure, so callers must check ok() first.
  return number.value_or(0);
}

std::optional<bool> BodyFields::optionalBoolean(const char* name, const std::string& message) {
  const auto* value = member(name);
  if (!value) return std::nullopt;
  if (!value->is_bool()) {
    fail(message);
    return std::nullopt;
  }
  return value->get_bool();
}

std::string BodyFields::oneOf(const char* name, std::initializer_list<std::string_view> values, const std::string& message) {
  const auto* value = member(name);
  // A missing or non-text value fails, as does any value outside the list; the match is exact,
  // case included.
  if (fields::isOneOf(value, values)) return std::string(value->get_string());
  fail(message);
  return "";
}

std::string BodyFields::uuid(const char* name, const std::string& message) {
  const auto* value = member(name);
  // Exactly 36 characters, and uuidBytes must accept them.
  if (value && value->is_string() && value->get_string().size() == 36 && uuidBytes(value->get_string())) return std::string(value->get_string());
  fail(message);
  return "";
}

std::optional<std::string> BodyFields::optionalEmail(const char* name, const std::string& message) {
  auto text = optionalText(name, 1, 200, Trim::yes, message);
  // Trimmed to 1..200 characters before the form check; a missing value gives nothing without
  // failing.
  if (text && !isEmailForm(*text)) {
    fail(message);
    return std::nullopt;
  }
  return text;
}

bool createTables(SqliteDb& db, const char* firstTable, const char* schema) {
  // Existence is checked before the schema runs, since afterwards the table exists either way.
  SqliteStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  exists.bind(1, std::string(firstTable));
  const bool made = exists.step();
  db.exec(schema);
  return !made;
}

bool isEmailForm(std::string_view text) {
  const auto at = text.find('@');
  // Exactly one @, and not at the start.
  if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return false;
  const auto domain = text.substr(at + 1);
  const auto dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= domain.size()) return false;
  // No whitespace or control characters anywhere in the text.
  return std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

} // namespace kuvel::devhub
