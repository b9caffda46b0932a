/*
 * Parsers for single settings values: each takes a JSON value and returns a normalised value when
 * every rule holds, or nothing when any part breaks one. integerRange, oneOf and boolean build
 * parsers from their arguments; the other functions are parsers themselves. Several rebuild their
 * output from known fields only, trimming text, lowercasing colours, filling defaults and dropping
 * duplicates or unknown entries, so the stored value can differ from the input. Text lengths are
 * counted with characterCount, and names are compared after turkishLower.
 */
#include "catalog/setting_rules.h"

#include "base/time_zone.h"
#include "base/turkish_text.h"
#include "catalog/scale_label.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace kuvel::setting_rules {
namespace json = boost::json;
using Result = std::optional<json::value>;

namespace {

// Only A–Z, 0–9 and underscore, with a length from low to high.
bool isUpperCode(std::string_view t, std::size_t low, std::size_t high) {
  return t.size() >= low && t.size() <= high &&
         std::all_of(t.begin(), t.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// An empty text passes here; staffPin depends on that to allow an empty PIN.
bool allDigits(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lowercase hex only; tags lowercases a colour before checking it.
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Nothing when the key is missing or not a string.
const json::string* text(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v ? v->if_string() : nullptr;
}

// Two names differing only in case collide under this key.
std::string caseKey(std::string_view t) { return turkishLower(t); }

const std::set<std::string, std::less<>>& permissionKeys() {
  static const std::set<std::string, std::less<>> keys{
      "sale.discount", "sale.void_sent_line", "sale.void_check", "sale.hold", "sale.recall",
      "payment.collect", "payment.refund", "table.move", "table.merge", "account.collect",
      "account.pay", "account.reverse", "report.day_end", "platform.manage", "settings.manage",
      "tab.tables", "tab.orders", "tab.delivery", "tab.platforms", "tab.refunds",
      "tab.accounts", "tab.shift", "tab.reports", "tab.settings"};
  return keys;
}

} // namespace

std::optional<std::int64_t> wholeNumber(const json::value& v) {
  if (v.is_int64()) return v.as_int64();
  // 9007199254740991 is 2^53 − 1, the largest integer a double holds exactly; signed integers pass
  // unbounded.
  if (v.is_uint64()) return v.as_uint64() <= 9007199254740991ull ? std::optional<std::int64_t>(std::int64_t(v.as_uint64())) : std::nullopt;
  if (v.is_double()) {
    double d = v.as_double();
    if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= 9007199254740991.0) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

bool isAssetPath(std::string_view t) {
  constexpr std::string_view prefix = "/v1/assets/";
  // The prefix followed by exactly 64 lowercase hex digits.
  if (!t.starts_with(prefix) || t.size() != prefix.size() + 64) return false;
  return std::all_of(t.begin() + prefix.size(), t.end(), isHex);
}

bool isMealCardCode(std::string_view t) { return isUpperCode(t, 2, 20); }

// Shapes "tr" or "tr-TR": two lowercase letters, optionally a hyphen and two uppercase letters.
bool isLanguageTag(std::string_view t) {
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (t.size() != 2 && t.size() != 5) return false;
  if (!lower(t[0]) || !lower(t[1])) return false;
  return t.size() == 2 || (t[2] == '-' && upper(t[3]) && upper(t[4]));
}

SettingParser integerRange(std::int64_t low, std::int64_t high) {
  // The result is always an integer, so 5.0 is stored as 5.
  return [low, high](const json::value& v) -> Result {
    auto n = wholeNumber(v);
    if (!n || *n < low || *n > high) return std::nullopt;
    return json::value(*n);
  };
}

SettingParser oneOf(std::initializer_list<std::string_view> values) {
  std::vector<std::string> allowed(values.begin(), values.end());
  return [allowed](const json::value& v) -> Result {
    // The match is exact and case-sensitive; the input is returned unchanged.
    if (!v.is_string() || std::find(allowed.begin(), allowed.end(), v.as_string()) == allowed.end()) return std::nullopt;
    return v;
  };
}

SettingParser boolean() {
  return [](const json::value& v) -> Result { return v.is_bool() ? Result(v) : std::nullopt; };
}

Result scaleFlags(const json::value& v) {
  auto formats = readScaleFormats(v);
  if (!formats) return std::nullopt;
  return scaleFormatsJson(*formats);
}

Result discountLimits(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  json::object out;
  // Both roles are required with numbers from 0 to 100; the original number is kept, so 12.5 stays
  // 12.5.
  for (const char* role : {"WAITER", "CASHIER"}) {
    const auto* n = o->if_contains(role);
    if (!n || !n->is_number()) return std::nullopt;
    double d = n->to_number<double>();
    if (!(d >= 0 && d <= 100)) return std::nullopt;
    out[role] = *n;
  }
  return out;
}

Result rolePermissions(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  json::object out;
  // A missing role is skipped and other keys are dropped; a present role that is not an object
  // rejects the whole value.
  for (const char* role : {"CASHIER", "WAITER"}) {
    const auto* entry = o->if_contains(role);
    if (!entry) continue;
    const auto* perms = entry->if_object();
    if (!perms) return std::nullopt;
    json::object kept;
    for (const auto& [key, value] : *perms)
      if (value.is_bool() && permissionKeys().contains(std::string_view(key))) kept[key] = value;
    out[role] = std::move(kept);
  }
  return out;
}

Result hubUrl(const json::value& v) {
  const auto* s = v.if_string();
  if (!s) return std::nullopt;
  std::string_view t = *s;
  // An empty string is accepted as it stands.
  if (t.empty()) return v;
  std::string_view rest;
  if (t.starts_with("http://"))
    rest = t.substr(7);
  else if (t.starts_with("https://"))
    rest = t.substr(8);
  else
    return std::nullopt;
  bool ok = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '-';
  });
  return ok ? Result(v) : std::nullopt;
}

Result staffPin(const json::value& v) {
  const auto* s = v.if_string();
  // Empty, or 4 to 8 digits.
  if (!s || !allDigits(*s) || (!s->empty() && (s->size() < 4 || s->size() > 8))) return std::nullopt;
  return v;
}

Result slipFooter(const json::value& v) {
  const auto* s = v.if_string();
  // Up to 240 characters and at most three newlines, so four lines.
  if (!s || characterCount(*s) > 240 || std::count(s->begin(), s->end(), '\n') > 3) return std::nullopt;
  return v;
}

Result hiddenCategories(const json::value& v) {
  const auto* list = v.if_array();
  // Up to 300 strings of at most 64 characters each.
  if (!list || list->size() > 300) return std::nullopt;
  for (const auto& item : *list)
    if (!item.is_string() || characterCount(item.as_string()) > 64) return std::nullopt;
  return v;
}

Result successMessage(const json::value& v) {
  const auto* o = v.if_object();
  // A non-empty object whose keys are language tags and whose messages have up to 120 characters.
  if (!o || o->empty()) return std::nullopt;
  for (const auto& [tag, message] : *o)
    if (!isLanguageTag(tag) || !message.is_string() || characterCount(message.as_string()) > 120) return std::nullopt;
  return v;
}

Result numberRange(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  const auto* s = o->if_contains("start");
  const auto* e = o->if_contains("end");
  auto start = s ? wholeNumber(*s) : std::nullopt;
  auto end = e ? wholeNumber(*e) : std::nullopt;
  // Both from 1 to 99999 and end strictly greater, so start 5 with end 5 fails.
  if (!start || !end || *start < 1 || *start > 99999 || *end < 1 || *end > 99999 || *end <= *start) return std::nullopt;
  return json::object{{"start", *start}, {"end", *end}};
}

Result acquirers(const json::value& v) {
  const auto* list = v.if_array();
  if (!list || list->size() > 300) return std::nullopt;
  json::array out;
  std::set<std::int64_t> ids;
  for (const auto& item : *list) {
    const auto* o = item.if_object();
    if (!o) return std::nullopt;
    const auto* id = o->if_contains("id");
    const auto* name = text(*o, "name");
    const auto* kind = text(*o, "kind");
    if (!id || !id->is_number() || !name || !kind || (*kind != "BANK" && *kind != "MEAL_CARD")) return std::nullopt;
    auto whole = wholeNumber(*id);
    // Ids must be from 1 to 999999 and unique; a fractional number fails wholeNumber.
    if (!whole || *whole < 1 || *whole > 999999 || !ids.insert(*whole).second) return std::nullopt;
    auto nameLength = characterCount(*name);
    // Names have 1 to 60 characters and cannot be blank.
    if (nameLength < 1 || nameLength > 60 || trimmed(*name).empty()) return std::nullopt;
    json::object entry{{"id", *whole}, {"name", *name}, {"kind", *kind}};
    const auto* code = text(*o, "code");
    // An empty code is left out of the entry.
    if (code && !code->empty()) entry["code"] = *code;
    // Meal cards need a code of 2 to 20 uppercase letters, digits or underscores.
    if (*kind == "MEAL_CARD" && (!code || !isMealCardCode(*code))) return std::nullopt;
    out.push_back(std::move(entry));
  }
  return out;
}

Result departments(const json::value& v) {
  const auto* list = v.if_array();
  if (!list || list->size() > 99) return std::nullopt;
  json::array out;
  std::set<std::string> codes;
  for (const auto& item : *list) {
    const auto* o = item.if_object();
    if (!o) return std::nullopt;
    const auto* no = o->if_contains("departmentNo");
    const auto* code = text(*o, "taxCategoryCode");
    const auto* rate = o->if_contains("taxRateBp");
    auto number = no ? wholeNumber(*no) : std::nullopt;
    auto rateBp = rate ? wholeNumber(*rate) : std::nullopt;
    // Department numbers 1 to 99, rates 0 to 10000 basis points, and tax category codes unique
    // across the list.
    if (!number || *number < 1 || *number > 99 || !code || !isUpperCode(*code, 2, 40) || !rateBp || *rateBp < 0 ||
        *rateBp > 10000 || !codes.insert(std::string(*code)).second)
      return std::nullopt;
    json::object entry{{"departmentNo", *number}, {"taxCategoryCode", *code}, {"taxRateBp", *rateBp}};
    // The name is optional; null counts as absent, length is checked before trimming, and a blank
    // name is left out.
    if (const auto* name = o->if_contains("name"); name && !name->is_null()) {
      if (!name->is_string() || characterCount(name->as_string()) > 40) return std::nullopt;
      auto kept = trimmed(name->as_string());
      if (!kept.empty()) entry["name"] = kept;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Result tags(const json::value& v) {
  const auto* list = v.if_array();
  if (!list || list->size() > 60) return std::nullopt;
  json::array out;
  std::set<std::string> names;
  for (const auto& item : *list) {
    const auto* o = item.if_object();
    const auto* name = o ? text(*o, "name") : nullptr;
    if (!name) return std::nullopt;
    auto n = trimmed(*name);
    // Names are trimmed, up to 30 characters and unique ignoring case.
    if (n.empty() || characterCount(n) > 30 || !names.insert(caseKey(n)).second) return std::nullopt;
    std::string color = "#64748b";
    // A colour must be '#' and six hex digits in either case and is stored lowercase; anything
    // else gets the default colour.
    if (const auto* c = text(*o, "color"); c && c->size() == 7 && (*c)[0] == '#') {
      std::string lower(*c);
      std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) { return ch >= 'A' && ch <= 'F' ? char(ch + 32) : ch; });
      if (std::all_of(lower.begin() + 1, lower.end(), isHex)) color = lower;
    }
    const auto* onKiosk = o->if_contains("onKiosk");
    // onKiosk is true unless given as false.
    out.push_back(json::object{{"name", n}, {"color", color}, {"onKiosk", !(onKiosk && onKiosk->is_bool() && !onKiosk->as_bool())}});
  }
  return out;
}

namespace {

// Keeps the first occurrence of each non-empty string of up to 64 characters and silently drops
// other items; a missing or non-array key gives an empty list.
json::array distinctIds(const json::object& o, std::string_view key) {
  json::array out;
  std::set<std::string, std::less<>> seen;
  if (const auto* list = o.if_contains(key); list && list->is_array())
    for (const auto& item : list->as_array())
      if (item.is_string() && !item.as_string().empty() && characterCount(item.as_string()) <= 64 &&
          seen.insert(std::string(item.as_string())).second)
        out.push_back(item);
  return out;
}

} // namespace

Result noteGroups(const json::value& v) {
  const auto* list = v.if_array();
  if (!list || list->size() > 40) return std::nullopt;
  json::array out;
  std::set<std::string> ids, names;
  for (const auto& item : *list) {
    const auto* o = item.if_object();
    if (!o) return std::nullopt;
    const auto* id = text(*o, "id");
    const auto* name = text(*o, "name");
    const auto* notes = o->if_contains("notes");
    // Ids must be non-empty and unique as written; name and a notes array are required.
    if (!id || id->empty() || !ids.insert(std::string(*id)).second || !name || !notes || !notes->is_array())
      return std::nullopt;
    auto n = trimmed(*name);
    if (n.empty() || characterCount(n) > 30 || !names.insert(caseKey(n)).second) return std::nullopt;
    json::array kept;
    std::set<std::string> seen;
    for (const auto& note : notes->as_array()) {
      if (!note.is_string()) return std::nullopt;
      auto t = trimmed(note.as_string());
      if (t.empty() || characterCount(t) > 40) return std::nullopt;
      // Blank or over-long notes reject the whole value, but a repeat that differs only in case is
      // dropped, keeping the first spelling.
      if (seen.insert(caseKey(t)).second) kept.push_back(json::string(t));
    }
    // A group needs 1 to 30 distinct notes.
    if (kept.empty() || kept.size() > 30) return std::nullopt;
    auto flag = [&](const char* key) {
      const auto* f = o->if_contains(key);
      // A flag is true only when given as true.
      return f && f->is_bool() && f->as_bool();
    };
    out.push_back(json::object{{"id", *id},
                               {"name", n},
                               {"notes", std::move(kept)},
                               {"multiple", flag("multiple")},
                               {"onKiosk", flag("onKiosk")},
                               {"productIds", distinctIds(*o, "productIds")},
                               {"categoryIds", distinctIds(*o, "categoryIds")}});
  }
  return out;
}

Result exemptionCodes(const json::value& v) {
  const auto* list = v.if_array();
  if (!list || list->size() > 60) return std::nullopt;
  json::array out;
  std::set<std::string> codes;
  for (const auto& item : *list) {
    const auto* o = item.if_object();
    const auto* code = o ? text(*o, "code") : nullptr;
    const auto* name = o ? text(*o, "name") : nullptr;
    // Codes are exactly three digits and unique.
    if (!code || code->size() != 3 || !allDigits(*code) || !codes.insert(std::string(*code)).second || !name)
      return std::nullopt;
    auto n = trimmed(*name);
    if (n.empty() || characterCount(n) > 80) return std::nullopt;
    out.push_back(json::object{{"code", *code}, {"name", n}});
  }
  return out;
}

Result pictureLibrary(const json::value& v) {
  const auto* list = v.if_array();
  if (!list || list->size() > 60) return std::nullopt;
  // Up to 60 asset paths; repeats are allowed.
  for (const auto& item : *list)
    if (!item.is_string() || !isAssetPath(item.as_string())) return std::nullopt;
  return v;
}

Result posTreasury(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  json::object out;
  for (const char* key : {"cashBoxId", "bankAccountId"}) {
    const auto* s = text(*o, key);
    // 36 characters of lowercase hex and hyphens; a missing or malformed id becomes null instead
    // of rejecting the value.
    bool ok = s && s->size() == 36 && std::all_of(s->begin(), s->end(), [](char c) { return isHex(c) || c == '-'; });
    out[key] = ok ? json::value(*s) : json::value(nullptr);
  }
  return out;
}

Result updateWindow(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  const auto* start = text(*o, "start");
  const auto* end = text(*o, "end");
  // Both times must parse with parseClockTime; the output keeps the strings as given.
  if (!start || !end || !parseClockTime(*start) || !parseClockTime(*end)) return std::nullopt;
  return json::object{{"start", *start}, {"end", *end}};
}

} // namespace kuvel::setting_rules
