/*
 * Turns an update server's JSON answer into a Release and checks RFC 3339 date-times by hand.
 * parseRelease parses the body and requires a semantic-version string. It then reads the optional
 * notes and pub_date, and takes url and signature from the top level or, when a platforms object
 * is present, from that platform's entry. Every malformed shape throws CommandError through
 * invalid(), while a missing url or signature gets its own message.
 */
#include "host/release.h"

#include "host/command_table.h"

#include <boost/json/parse.hpp>

namespace json = boost::json;

namespace kuvel::host {
namespace {

[[noreturn]] void invalid() { throw CommandError("Could not fetch a valid release JSON from the remote"); }

// A JSON null counts as absent, so optional fields may be sent as null and required ones then
// report "not set".
const json::value* field(const json::object& object, const char* name) {
  const json::value* value = object.if_contains(name);
  return value && !value->is_null() ? value : nullptr;
}

// Reads exactly `count` ASCII digits from `at` into `value`, failing when the text is too short or
// any character is not a digit; for "x42" with at 1 and count 2, value becomes 42.
bool digitsAt(const std::string& s, std::size_t at, std::size_t count, int& value) {
  if (at + count > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

} // namespace

std::string rfc3339Problem(const std::string& s) {
  int year, month, day, hour, minute, second;
  // The first digitsAt call bounds-checks before `s.size() < 19` is tested, and from then on every
  // fixed index up to 18 is in range; the shape is YYYY-MM-DD, then T, t or a space, then
  // hh:mm:ss.
  if (!digitsAt(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digitsAt(s, 5, 2, month) || s[7] != '-' || !digitsAt(s, 8, 2, day) ||
      (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digitsAt(s, 11, 2, hour) || s[13] != ':' || !digitsAt(s, 14, 2, minute) || s[16] != ':' ||
      !digitsAt(s, 17, 2, second)) {
    return "input is not an RFC 3339 date-time";
  }
  std::size_t at = 19;
  // A fraction needs at least one digit but may have any number of them.
  if (at < s.size() && s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return "input is not an RFC 3339 date-time";
  }
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    ++at;
  } else {
    int offsetHour, offsetMinute;
    // The offset must be exactly sign, two digits, colon, two digits; the `at + 3 >= s.size()`
    // test guards the colon read, and digitsAt checks its own range.
    if (at >= s.size() || (s[at] != '+' && s[at] != '-') || !digitsAt(s, at + 1, 2, offsetHour) || at + 3 >= s.size() || s[at + 3] != ':' ||
        !digitsAt(s, at + 4, 2, offsetMinute)) {
      return "input is not an RFC 3339 date-time";
    }
    if (offsetHour > 23 || offsetMinute > 59) return "input is out of range";
    // Skips the whole offset: "+03:00" moves `at` by 6.
    at += 6;
  }
  if (at != s.size()) return "trailing input";
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A second of 60 is accepted, to allow a leap second.
  if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || hour > 23 || minute > 59 || second > 60) return "input is out of range";
  return {};
}

Release parseRelease(const std::string& body, const std::string& platform) {
  boost::system::error_code ec;
  const json::value document = json::parse(body, ec);
  if (ec || !document.is_object()) invalid();
  const json::object& object = document.get_object();

  Release release;
  const json::value* version = field(object, "version");
  if (!version || !version->is_string()) invalid();
  release.versionText = std::string(version->get_string());
  auto parsed = parseSemVer(release.versionText);
  if (!parsed) invalid();
  release.version = *parsed;

  if (const json::value* notes = field(object, "notes")) {
    if (!notes->is_string()) invalid();
    release.notes = std::string(notes->get_string());
  }
  if (const json::value* date = field(object, "pub_date")) {
    if (!date->is_string()) invalid();
    // The date is only validated; Release keeps no copy of it.
    if (auto problem = rfc3339Problem(std::string(date->get_string())); !problem.empty()) throw CommandError("invalid value for `pub_date`: " + problem);
  }

  const json::object* source = &object;
  if (const json::value* platforms = field(object, "platforms")) {
    if (!platforms->is_object()) invalid();
    const json::value* entry = field(platforms->get_object(), platform.c_str());
    if (entry && !entry->is_object()) invalid();
    static const json::object none;
    // An absent platform entry points at an empty object, so the url check below throws "not set"
    // instead of falling back to the top-level fields.
    source = entry ? &entry->get_object() : &none;
  }
  const json::value* url = field(*source, "url");
  if (!url) throw CommandError("the `url` field was not set on the updater response");
  if (!url->is_string()) invalid();
  const json::value* signature = field(*source, "signature");
  if (!signature) throw CommandError("the `signature` field was not set on the updater response");
  if (!signature->is_string()) invalid();
  release.url = std::string(url->get_string());
  release.signature = std::string(signature->get_string());
  return release;
}

} // namespace kuvel::host
