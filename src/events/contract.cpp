/*
 * Validates decoded JSON events against the contract's record tables and normalises them in place
 * during the same walk. validateEvent first resolves the payload record from the type, then runs
 * one Checker over the envelope and the payload. The Checker collects every problem, each with a
 * dotted path. finish returns either the carried event or, if anything was wrong, null with the
 * whole problem list. carriedEnvelope then reads a valid carried event into an Envelope, relying
 * on the checker having rewritten integral numbers as int64 and dropped undefined members.
 */
#include "events/contract.h"

#include "base/turkish_text.h"
#include "events/contract_schema.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace json = boost::json;

namespace kuvel::events {
namespace {

using schema::Field;
using schema::Kind;
using schema::Presence;
using schema::Record;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` decimal digits starting at `at`; any non-digit, or running past the end, gives -1,
// which callers treat as failure: "20x4" read from 0 with count 4 gives -1.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || !isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Only the shape is tested, not the calendar: "2024-02-30" passes here, and Kind::Date fields rely
// on this alone.
bool isDateForm(std::string_view text) {
  return text.size() == 10 && digitsAt(text, 0, 4) >= 0 && text[4] == '-' && digitsAt(text, 5, 2) >= 0 && text[7] == '-' && digitsAt(text, 8, 2) >= 0;
}

bool isCalendarDate(int year, int month, int day) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM) with a real calendar date and clock time.
bool isDateTime(std::string_view text) {
  // 20 is the shortest legal form: 19 characters of date and time plus "Z". It also makes the
  // reads of indexes 13 to 18 below stay in bounds.
  if (text.size() < 20 || !isDateForm(text.substr(0, 10)) || text[10] != 'T') return false;
  if (!isCalendarDate(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2))) return false;
  const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
  if (text[13] != ':' || text[16] != ':' || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && isDigit(text[at])) ++at;
    if (at == start) return false;
  }
  const auto zone = text.substr(at);
  if (zone == "Z") return true;
  // An offset is exactly six characters, such as "+03:00", with hours 0 to 23 and minutes 0 to 59.
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return false;
  const int offsetHours = digitsAt(zone, 1, 2), offsetMinutes = digitsAt(zone, 4, 2);
  return offsetHours >= 0 && offsetHours <= 23 && offsetMinutes >= 0 && offsetMinutes <= 59;
}

// A JSON number that is an integer within the safe range (integral doubles count, as they do for
// peers that read every number as a double).
std::optional<std::int64_t> safeInteger(const json::value& v) {
  // Large positive integers may be parsed as uint64, so that kind is checked too: 9007199254740991
  // passes and 9007199254740992 does not.
  if (v.is_int64()) {
    const auto i = v.get_int64();
    if (i >= -schema::kMaxSafe && i <= schema::kMaxSafe) return i;
  } else if (v.is_uint64()) {
    if (v.get_uint64() <= static_cast<std::uint64_t>(schema::kMaxSafe)) return static_cast<std::int64_t>(v.get_uint64());
  } else if (v.is_double()) {
    const double d = v.get_double();
    // 3.0 becomes 3, while 3.5 and integral doubles beyond the safe range are rejected; the bound
    // also keeps the cast within int64.
    if (std::trunc(d) == d && std::fabs(d) <= static_cast<double>(schema::kMaxSafe)) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// A position in the event, built on the stack as the checker descends and written out as text
// only when a problem names it.
struct Path {
  // Parents are borrowed pointers to Paths further up the stack, so a Path must not outlive the
  // call that built it.
  const Path* parent = nullptr;
  std::string_view name;
  std::size_t index = 0;
  bool isIndex = false;

  Path field(std::string_view n) const { return {this, n, 0, false}; }
  Path entry(std::size_t i) const { return {this, {}, i, true}; }

  // The root has no parent and prints as empty, so top-level names print bare: root, then
  // "payload", then entry 3, then "name" gives "payload.lines.3.name".
  std::string text() const {
    if (!parent) return {};
    std::string before = parent->text();
    std::string self = isIndex ? std::to_string(index) : std::string(name);
    return before.empty() ? self : before + "." + self;
  }
};

// Checks values in place: texts are trimmed, integral numbers become integers, and fields a
// record does not define are dropped, so a valid event is carried without copying it.
class Checker {
public:
  std::vector<Problem> problems;

  // `kept` names members that are not fields of the record but stay (the envelope's type and
  // payload, which are checked apart).
  void checkRecord(const Record& record, json::object& object, const Path& path, std::initializer_list<std::string_view> kept = {}) {
    // An empty record reports every member it finds, null ones too, and then returns before the
    // required check.
    if (record.empty) {
      for (const auto& entry : object) problem(path.field(entry.key()), "not allowed: this payload must be empty");
      return;
    }
    // One pass over the members: each is matched to its field, checked, or dropped when the record
    // does not define it. Members mostly come in the record's order, so the search for a field
    // starts after the last one found.
    std::uint64_t seen = 0;
    auto next = record.fields.begin();
    for (auto it = object.begin(); it != object.end();) {
      const std::string_view key = it->key();
      const auto field = fieldNamed(record, next, key);
      if (field == record.fields.end()) {
        // stable_erase keeps the remaining members in order and returns the next one, so the loop
        // neither skips nor revisits a member; kept names are stepped past unchanged.
        it = std::find(kept.begin(), kept.end(), key) != kept.end() ? std::next(it) : object.stable_erase(it);
        continue;
      }
      // Bit i marks field i as present, which is why a record may hold at most 64 fields.
      seen |= std::uint64_t{1} << (field - record.fields.begin());
      next = std::next(field);
      json::value& value = it->value();
      // A null value is accepted for OrNull and Optional fields and rejected for Required and
      // OptionalNotNull; either way the member counts as present.
      if (!value.is_null()) {
        checkValue(*field, value, path.field(field->name));
      } else if (field->presence == Presence::Required || field->presence == Presence::OptionalNotNull) {
        problem(path.field(field->name), "must not be null");
      }
      ++it;
    }
    // Absence is a problem only for Required and OrNull fields, so an OrNull field must be written
    // out, even if only as null.
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      const Field& field = record.fields[i];
      if (!(seen >> i & 1) && (field.presence == Presence::Required || field.presence == Presence::OrNull)) problem(path.field(field.name), "required");
    }
  }

  void checkValue(const Field& field, json::value& value, const Path& path) {
    switch (field.kind) {
    case Kind::Id:
    case Kind::Text:
    case Kind::TrimmedText:
    case Kind::Digits:
    case Kind::MaskedPan:
      return checkText(field, value, path);
    case Kind::Int:
    case Kind::Exact:
      return checkInteger(field, value, path, "must be a safe integer");
    case Kind::Money:
    case Kind::PositiveMoney:
      return checkInteger(field, value, path, "must be a safe integer (minor units)");
    case Kind::Date:
      if (!value.is_string() || !isDateForm(value.get_string())) problem(path, "must be a date YYYY-MM-DD");
      return;
    case Kind::DateTime:
      if (!value.is_string() || !isDateTime(value.get_string())) problem(path, "must be an ISO 8601 date-time with seconds and an offset");
      return;
    case Kind::Boolean:
      if (!value.is_bool()) problem(path, "must be true or false");
      return;
    case Kind::OneOf:
      if (!value.is_string() || std::find(field.options.begin(), field.options.end(), std::string_view(value.get_string())) == field.options.end()) {
        std::string list;
        for (auto option : field.options) list += (list.empty() ? "" : ", ") + std::string(option);
        problem(path, "must be one of " + list);
      }
      return;
    case Kind::List:
      return checkList(field, value, path);
    case Kind::IdMap:
      return checkIdMap(value, path);
    case Kind::Record:
      if (!value.is_object()) return problem(path, "must be a record");
      return checkRecord(*field.record, value.get_object(), path);
    }
  }

private:
  using FieldAt = std::vector<Field>::const_iterator;

  // The field named `key`, looked for from `from` to the end and then from the start.
  static FieldAt fieldNamed(const Record& record, FieldAt from, std::string_view key) {
    // Wrapping round keeps out-of-order members findable: with fields a, b, c and `from` at c, key
    // "a" is found by the second search.
    const auto named = [&](const Field& f) { return f.name == key; };
    const auto found = std::find_if(from, record.fields.end(), named);
    if (found != record.fields.end()) return found;
    const auto before = std::find_if(record.fields.begin(), from, named);
    return before == from ? record.fields.end() : before;
  }

  void problem(const Path& path, std::string message) { problems.push_back({path.text(), std::move(message)}); }

  void checkText(const Field& field, json::value& value, const Path& path) {
    if (!value.is_string()) return problem(path, "must be text");
    // The view points into the stored string; for TrimmedText it is narrowed here and written back
    // at the end only if it changed.
    std::string_view text = value.get_string();
    if (field.kind == Kind::TrimmedText) text = trimmed(text);
    if (field.kind == Kind::Digits) {
      // Digits bounds count bytes, which equal characters because only ASCII digits pass; a
      // 9-digit or 12-digit value fails a 10-to-11 rule.
      if (text.size() < static_cast<std::size_t>(field.min) || text.size() > static_cast<std::size_t>(field.max) || !std::all_of(text.begin(), text.end(), isDigit)) {
        problem(path, "must be " + std::to_string(field.min) + " to " + std::to_string(field.max) + " digits");
      }
      return;
    }
    // Characters (UTF-8 lead bytes) are counted only when the bytes leave the bounds in doubt: a
    // text has no more characters than bytes, and at least one when its first byte leads.
    const bool fitsMax = static_cast<std::int64_t>(text.size()) <= field.max;
    const bool leads = !text.empty() && (static_cast<unsigned char>(text.front()) & 0xc0) != 0x80;
    // "Çay" is 4 bytes, within a max of 200, and starts with a lead byte, so a 1-to-200 field
    // skips the count; a 3-to-3 code is always counted.
    const bool meetsMin = field.min <= 0 || (field.min == 1 && leads);
    if (!fitsMax || !meetsMin) {
      const auto length = static_cast<std::int64_t>(characterCount(text));
      if (length < field.min) return problem(path, field.min == 1 ? "must not be empty" : "must have at least " + std::to_string(field.min) + " characters");
      if (length > field.max) return problem(path, "must have at most " + std::to_string(field.max) + " characters");
    }
    if (field.kind == Kind::MaskedPan) {
      if (!std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '*'; })) return problem(path, "masked PAN only");
      if (text.find('*') == std::string_view::npos) return problem(path, "card number must be masked");
    }
    // Only trimming can change the size, so only a trimmed text that lost bytes is replaced, using
    // the value's own storage.
    if (text.size() != value.get_string().size()) value = json::string(text, value.storage());
  }

  void checkInteger(const Field& field, json::value& value, const Path& path, const char* notInteger) {
    auto number = safeInteger(value);
    if (!number) return problem(path, notInteger);
    // Exact fields keep their one allowed value in `min`: schemaVersion 1 passes, while 2 gives
    // "must be 1".
    if (field.kind == Kind::Exact && *number != field.min) return problem(path, "must be " + std::to_string(field.min));
    if (field.kind == Kind::PositiveMoney && *number <= 0) return problem(path, "must be positive");
    if (*number < field.min) return problem(path, "must be at least " + std::to_string(field.min));
    if (*number > field.max) return problem(path, "must be at most " + std::to_string(field.max));
    // Integral doubles and uint64 values are rewritten as int64, and carriedEnvelope's as_int64
    // reads depend on that.
    if (!value.is_int64()) value = *number;
  }

  void checkList(const Field& field, json::value& value, const Path& path) {
    if (!value.is_array()) return problem(path, "must be a list");
    auto& entries = value.get_array();
    const auto count = static_cast<std::int64_t>(entries.size());
    // Counts are checked before entries; a list out of bounds reports only that, and none of its
    // entries are examined.
    if (count < field.min) return problem(path, "must have at least " + std::to_string(field.min) + " entries");
    if (count > field.max) return problem(path, "must have at most " + std::to_string(field.max) + " entries");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].is_null()) {
        problem(path.entry(i), "must not be null");
      } else {
        checkValue(field.element.front(), entries[i], path.entry(i));
      }
    }
  }

  void checkIdMap(const json::value& value, const Path& path) {
    if (!value.is_object()) return problem(path, "must be a record of identifiers");
    for (const auto& entry : value.get_object()) {
      const auto& target = entry.value();
      // Keys and values are both held to the Id rule of 1 to 64 characters, so one member can
      // report two problems under the same path.
      if (entry.key().empty() || characterCount(entry.key()) > 64) problem(path.field(entry.key()), "key must be an identifier of 1 to 64 characters");
      if (!target.is_string() || target.get_string().empty() || characterCount(target.get_string()) > 64) {
        problem(path.field(entry.key()), "must be an identifier of 1 to 64 characters");
      }
    }
  }
};

Validation finish(json::value event, Checker& checker) {
  // Any problem discards the event, so a caller gets either a carried event or problems, never
  // both.
  if (!checker.problems.empty()) return {nullptr, std::move(checker.problems)};
  return {std::move(event), {}};
}

} // namespace

Validation validatePayload(std::string_view type, json::value payload) {
  const Record* record = schema::payload(type);
  // An unknown type stops at once with a single problem, and the payload is never examined.
  if (!record) return {nullptr, {{"type", "unknown event type"}}};
  if (!payload.is_object()) return {nullptr, {{"", "must be a record"}}};
  Checker checker;
  checker.checkRecord(*record, payload.get_object(), Path{});
  return finish(std::move(payload), checker);
}

Validation validateEvent(json::value event) {
  if (!event.is_object()) return {nullptr, {{"", "must be a record"}}};
  auto& object = event.get_object();
  const json::value* type = object.if_contains("type");
  // The type is resolved first because it selects the payload record; a missing, non-text or
  // unknown type yields that one problem only.
  const Record* payloadRecord = type && type->is_string() ? schema::payload(type->get_string()) : nullptr;
  if (!payloadRecord) return {nullptr, {{"type", "must be one of the event types"}}};

  Checker checker;
  const Path top;
  // type and payload survive the envelope pass as kept names: type was checked above, and payload
  // is checked below against its own record.
  checker.checkRecord(schema::envelope(), object, top, {"type", "payload"});
  json::value* payload = object.if_contains("payload");
  // A null payload counts as missing; the payload's own problems get paths that start with
  // "payload".
  if (!payload || payload->is_null()) {
    checker.problems.push_back({"payload", "required"});
  } else if (!payload->is_object()) {
    checker.problems.push_back({"payload", "must be a record"});
  } else {
    checker.checkRecord(*payloadRecord, payload->get_object(), top.field("payload"));
  }
  return finish(std::move(event), checker);
}

namespace {

// Members of a record, read in the order they usually come: a search only for one out of place.
class InOrder {
public:
  explicit InOrder(json::object& object) : object_(object), next_(object.begin()) {}

  // The member, or null when it is absent or null.
  json::value* find(std::string_view name) {
    // When the member at the cursor has the name, no search is made; otherwise a keyed lookup
    // finds it. Either way, the cursor moves past what was found.
    auto at = next_ != object_.end() && next_->key() == name ? next_ : object_.find(name);
    if (at == object_.end()) return nullptr;
    next_ = std::next(at);
    return at->value().is_null() ? nullptr : &at->value();
  }

  json::value& required(std::string_view name) {
    json::value* value = find(name);
    // Reached for a missing or null member; the callers' as_string and as_int64 also throw when a
    // member has the wrong kind.
    if (!value) throw std::invalid_argument("event without " + std::string(name));
    return *value;
  }

  std::string text(std::string_view name) { return std::string(required(name).as_string()); }

private:
  json::object& object_;
  json::object::iterator next_;
};

} // namespace

Envelope carriedEnvelope(json::value carried) {
  // Reads follow the envelope record's field order; when the carried members come in that order,
  // every lookup takes the cursor's fast path.
  InOrder members(carried.as_object());
  Envelope envelope;
  envelope.id = members.text("id");
  envelope.checkId = members.text("checkId");
  envelope.tenantId = members.text("tenantId");
  envelope.storeId = members.text("storeId");
  envelope.deviceId = members.text("deviceId");
  envelope.deviceSeq = members.required("deviceSeq").as_int64();
  if (const auto* storeSeq = members.find("storeSeq")) envelope.storeSeq = storeSeq->as_int64();
  envelope.hlc = members.text("hlc");
  envelope.occurredAt = members.text("occurredAt");
  if (const auto* userId = members.find("userId")) envelope.userId = std::string(userId->as_string());
  envelope.schemaVersion = members.required("schemaVersion").as_int64();
  envelope.type = members.text("type");
  // The payload object is moved out of the carried value, which is discarded when this function
  // returns.
  envelope.payload = std::move(members.required("payload").as_object());
  return envelope;
}

} // namespace kuvel::events
