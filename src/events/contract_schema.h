#pragma once
// The building blocks of the event contract: field kinds, presence rules and records, as data that
// the validator walks.
#include <cstdint>
#include <string_view>
#include <vector>

namespace kuvel::events::schema {

inline constexpr std::int64_t kMaxSafe = 9007199254740991;

enum class Kind {
  Id,            // text of 1 to 64 characters
  Text,          // text of min to max characters
  TrimmedText,   // trimmed first, then min to max characters
  Digits,        // text of min to max decimal digits only
  MaskedPan,     // digits and "*" with at least one "*", at most max characters
  Int,           // safe integer from min to max
  Money,         // safe integer, any sign
  PositiveMoney, // safe integer above 0
  Date,          // the form YYYY-MM-DD
  DateTime,      // ISO 8601 with a valid calendar date, seconds, and "Z" or ±HH:MM
  Boolean,
  OneOf,  // one of `options`
  Exact,  // exactly the integer `min`
  List,   // min to max entries of `element`
  IdMap,  // a record whose keys and values are Ids
  Record, // the fields of `record`
};

enum class Presence { Required, OrNull, Optional, OptionalNotNull };

struct Record;

struct Field {
  std::string_view name;
  Kind kind;
  std::int64_t min = 0;
  std::int64_t max = kMaxSafe;
  Presence presence = Presence::Required;
  std::vector<std::string_view> options{};
  const Record* record = nullptr;
  std::vector<Field> element{}; // the entry of a list: one field whose name is unused

  Field orNull() const { return with(Presence::OrNull); }
  Field optional() const { return with(Presence::Optional); }
  Field optionalNotNull() const { return with(Presence::OptionalNotNull); }

private:
  Field with(Presence p) const {
    Field f = *this;
    f.presence = p;
    return f;
  }
};

struct Record {
  std::vector<Field> fields; // at most 64
  bool empty = false; // must be exactly {}
};

inline Field id(std::string_view name) { return {name, Kind::Id, 1, 64}; }
inline Field text(std::string_view name, std::int64_t min, std::int64_t max) { return {name, Kind::Text, min, max}; }
inline Field trimmedText(std::string_view name, std::int64_t min, std::int64_t max) { return {name, Kind::TrimmedText, min, max}; }
inline Field integer(std::string_view name, std::int64_t min, std::int64_t max = kMaxSafe) { return {name, Kind::Int, min, max}; }
inline Field money(std::string_view name) { return {name, Kind::Money, -kMaxSafe, kMaxSafe}; }
inline Field positiveMoney(std::string_view name) { return {name, Kind::PositiveMoney, 1, kMaxSafe}; }
inline Field date(std::string_view name) { return {name, Kind::Date}; }
inline Field dateTime(std::string_view name) { return {name, Kind::DateTime}; }
inline Field boolean(std::string_view name) { return {name, Kind::Boolean}; }
inline Field oneOf(std::string_view name, std::vector<std::string_view> options) {
  Field f{name, Kind::OneOf};
  f.options = std::move(options);
  return f;
}
inline Field record(std::string_view name, const Record& r) {
  Field f{name, Kind::Record};
  f.record = &r;
  return f;
}
inline Field listOf(std::string_view name, Field element, std::int64_t min = 0, std::int64_t max = kMaxSafe) {
  Field f{name, Kind::List, min, max};
  f.element.push_back(std::move(element));
  return f;
}
inline Field idList(std::string_view name, std::int64_t min = 0, std::int64_t max = kMaxSafe) { return listOf(name, id("entry"), min, max); }

// The envelope's own record (its payload is checked separately, by type).
const Record& envelope();
// The payload record of a catalogue type, or null for a name outside the catalogue.
const Record* payload(std::string_view type);

} // namespace kuvel::events::schema
