#pragma once
// Reading a route's JSON body against the limits of its fields: single checks (`fields::`) for
// routes that test a field and refuse at once, and `BodyFields`, which checks every field and keeps
// the first failure's Turkish message so a route refuses once with it.
#include "base/http_server.h"
#include "base/sqlite.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::devhub {

inline constexpr std::int64_t kMaxSafeInteger = 9007199254740991;

enum class Trim { no, yes };

class BodyFields {
public:
  // `body` must be a JSON object; anything else fails with `message`.
  BodyFields(const boost::json::value& body, std::string message = "İstek gövdesi geçersiz");

  // Absent and null both count as missing.
  const boost::json::value* member(const char* name) const;

  // Required text of `min`..`max` characters (code points), trimmed first when asked.
  std::string text(const char* name, std::size_t min, std::size_t max, Trim trim, const std::string& message);
  // Missing gives nothing; a present value must pass as `text` does. Empty after trimming counts as missing when `min` is above 0.
  std::optional<std::string> optionalText(const char* name, std::size_t min, std::size_t max, Trim trim, const std::string& message);
  std::int64_t integer(const char* name, std::int64_t min, std::int64_t max, const std::string& message);
  std::optional<std::int64_t> optionalInteger(const char* name, std::int64_t min, std::int64_t max, const std::string& message);
  std::optional<bool> optionalBoolean(const char* name, const std::string& message);
  std::string oneOf(const char* name, std::initializer_list<std::string_view> values, const std::string& message);
  // A version-7 style identifier in canonical text.
  std::string uuid(const char* name, const std::string& message);
  std::optional<std::string> optionalEmail(const char* name, const std::string& message);

  // Records a failure of a rule the route checks itself.
  void require(bool condition, const std::string& message);
  // Takes over the failure of a nested record's fields.
  void include(const BodyFields& nested);

  bool ok() const { return !failure_; }
  const std::string& failure() const { return *failure_; }
  // The 400 refusal with the first failure's message.
  ServerResponse refusal() const;

private:
  void fail(const std::string& message);

  const boost::json::object* object_;
  std::optional<std::string> failure_;
};

// A safe integer of any JSON number kind without a fraction, or nothing.
std::optional<std::int64_t> safeInteger(const boost::json::value& value);
bool isEmailForm(std::string_view text);

namespace fields {

// The member of an object, or null when the value is no object or lacks it.
const boost::json::value* member(const boost::json::value& object, const char* name);
// A missing member and a null one are both absent.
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

} // namespace fields

// Creates a service's tables; true when `firstTable` was not there before, so demo contents go in.
bool createTables(SqliteDb& db, const char* firstTable, const char* schema);

} // namespace kuvel::devhub
