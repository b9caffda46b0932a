/*
 * Turns whatever is stored for a counter into a complete configuration record and keeps it in a
 * key-value store. Each section helper reads one optional sub-object and falls back to fixed
 * defaults field by field, and normaliseCounterConfig assembles their results. CounterConfigStore
 * passes every get and set through that normaliser, persists the serialised result under its key
 * and then calls each registered listener with it. adoptCallerIdDevice checks the raw stored text,
 * then uses get and set to write a device from the environment.
 */
#include "runtime/counter_config.h"

#include "fiscal/auto_z.h"
#include "fiscal/fiscal_settings.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <array>
#include <regex>
#include <string_view>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

const json::value* field(const json::value& record, std::string_view name) {
  const auto* object = record.if_object();
  return object ? object->if_contains(name) : nullptr;
}

const json::value& fieldOrNull(const json::value& record, std::string_view name) {
  static const json::value null;
  const auto* value = field(record, name);
  return value ? *value : null;
}

bool isTrue(const json::value* value) { return value && value->is_bool() && value->get_bool(); }
bool isFalse(const json::value* value) { return value && value->is_bool() && !value->get_bool(); }

// Only exact JSON integers count: a double such as 2.0, or an unsigned value above INT64_MAX,
// gives nothing, so callers fall back to their defaults.
std::optional<std::int64_t> integerOf(const json::value* value) {
  if (!value) return std::nullopt;
  if (value->is_int64()) return value->get_int64();
  if (value->is_uint64() && value->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(value->get_uint64());
  return std::nullopt;
}

std::optional<std::string> textOf(const json::value* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

// The stored text when it is one of `allowed`, else the first allowed value.
template <std::size_t N> std::string oneOf(const json::value* value, const std::array<std::string_view, N>& allowed, std::string_view fallback) {
  const auto text = textOf(value);
  // Matching is exact and case-sensitive, so "m" is not "M". A non-matching value takes the
  // fallback argument, not a value from the list.
  if (text && std::ranges::find(allowed, *text) != allowed.end()) return *text;
  return std::string(fallback);
}

json::object display(const json::value& stored) {
  static constexpr std::array<std::string_view, 3> sizes{"S", "M", "L"};
  return {{"pictures", !isFalse(field(stored, "pictures"))},
          {"categoryFont", oneOf(field(stored, "categoryFont"), sizes, "M")},
          {"productFont", oneOf(field(stored, "productFont"), sizes, "M")},
          {"hand", oneOf(field(stored, "hand"), std::array<std::string_view, 2>{"LEFT", "RIGHT"}, "RIGHT")},
          {"theme", oneOf(field(stored, "theme"), std::array<std::string_view, 2>{"DARK", "LIGHT"}, "LIGHT")}};
}

json::value localPrinter(const json::value& stored) {
  const auto name = textOf(field(stored, "name"));
  // A missing name, or one made only of whitespace, makes the whole local printer null, whatever
  // its other fields hold.
  if (!name || name->find_first_not_of(" \t\r\n") == std::string::npos) return nullptr;
  const auto width = integerOf(field(stored, "paperWidthMm"));
  const auto number = integerOf(field(stored, "codepageNumber"));
  // Each field snaps to an allowed value. A width of 76 becomes 80, and any codepage but "cp1254"
  // becomes "cp857". A codepage number outside 0–255 becomes null, and any drawer pin but 5
  // becomes 2.
  return json::object{{"name", *name},
                      {"paperWidthMm", width == 58 || width == 72 ? *width : 80},
                      {"codepage", textOf(field(stored, "codepage")) == "cp1254" ? "cp1254" : "cp857"},
                      {"codepageNumber", number && *number >= 0 && *number <= 255 ? json::value(*number) : json::value(nullptr)},
                      {"drawerPin", integerOf(field(stored, "drawerPin")) == 5 ? 5 : 2}};
}

std::int64_t copies(const json::value* value) {
  const auto count = integerOf(value);
  // Example: 0 becomes 1, 9 becomes 5, and a missing or non-integer count becomes 1.
  return count ? std::clamp<std::int64_t>(*count, 1, 5) : 1;
}

json::object printing(const json::value& stored) {
  const auto printerId = textOf(field(stored, "printerId"));
  return {{"printerId", printerId ? json::value(*printerId) : json::value(nullptr)},
          {"local", localPrinter(fieldOrNull(stored, "local"))},
          {"autoPrintCheck", isTrue(field(stored, "autoPrintCheck"))},
          {"checkCopies", copies(field(stored, "checkCopies"))},
          {"deliveryCopies", copies(field(stored, "deliveryCopies"))}};
}

json::object payments(const json::value& stored) {
  json::object result;
  // Every type stays on unless stored as false. ON_ACCOUNT does not count for the rule below: with
  // CASH, CARD and MEAL_CARD all false, CASH comes back on even if ON_ACCOUNT is true.
  for (const char* type : {"CASH", "CARD", "MEAL_CARD", "ON_ACCOUNT"}) result[type] = !isFalse(field(stored, type));
  // A till must take at least one kind of money at the counter.
  if (!result["CASH"].get_bool() && !result["CARD"].get_bool() && !result["MEAL_CARD"].get_bool()) result["CASH"] = true;
  return result;
}

// A non-array gives an empty list. Non-string items and strings that `keep` rejects are dropped,
// while order and duplicates are kept.
json::array textsOf(const json::value& stored, const std::function<bool(std::string_view)>& keep) {
  json::array result;
  if (const auto* list = stored.if_array()) {
    for (const auto& item : *list) {
      if (item.is_string() && keep(item.get_string())) result.push_back(item);
    }
  }
  return result;
}

json::object scale(const json::value& stored) {
  static constexpr std::array<std::string_view, 7> models{"NONE", "CAS", "DIGI", "DIBAL", "BIZERBA", "METTLER", "OTHER"};
  // regex_match must cover the whole text, so "COM1" to "COM999" pass. "com3" or "COM3 " fall back
  // to "COM1", and a missing, unknown or non-integer baud becomes 9600.
  static const std::regex comPort("COM[0-9]{1,3}");
  const auto port = textOf(field(stored, "port"));
  const auto baud = integerOf(field(stored, "baud"));
  const bool knownBaud = baud == 2400 || baud == 4800 || baud == 9600 || baud == 19200;
  return {{"model", oneOf(field(stored, "model"), models, "NONE")},
          {"port", port && std::regex_match(*port, comPort) ? *port : std::string("COM1")},
          {"baud", knownBaud ? *baud : 9600}};
}

json::object callerId(const json::value& stored) {
  const auto& device = fieldOrNull(stored, "device");
  const auto url = textOf(field(device, "url"));
  const auto token = textOf(field(device, "token"));
  json::value normalised = nullptr;
  // The device is kept only when both fields are strings and the URL is not empty; an empty token
  // is still accepted. Showing caller IDs stays on unless stored as false.
  if (url && token && !url->empty()) normalised = json::object{{"url", *url}, {"token", *token}};
  return {{"show", !isFalse(field(stored, "show"))}, {"device", std::move(normalised)}};
}

json::object autoZ(const json::value& stored) {
  const auto settings = fiscal::readAutoZSettings(stored);
  return {{"enabled", settings.enabled}, {"time", settings.time}};
}

} // namespace

std::string counterConfigKey(const std::string& deviceId) { return "pos:" + deviceId + ":config"; }

// A missing section reaches its helper as null and takes that section's defaults.
json::object normaliseCounterConfig(const json::value& stored) {
  static constexpr std::array<std::string_view, 6> sections{"tables", "orders", "delivery", "platforms", "soldout", "collect"};
  return {{"fiscal", fiscal::fiscalSettingJson(fiscal::readCounterFiscal(fieldOrNull(stored, "fiscal")))},
          {"display", display(fieldOrNull(stored, "display"))},
          {"printing", printing(fieldOrNull(stored, "printing"))},
          {"payments", payments(fieldOrNull(stored, "payments"))},
          {"hiddenSections", textsOf(fieldOrNull(stored, "hiddenSections"),
                                     [](std::string_view name) { return std::ranges::find(sections, name) != sections.end(); })},
          {"hiddenCategories", textsOf(fieldOrNull(stored, "hiddenCategories"), [](std::string_view) { return true; })},
          {"scale", scale(fieldOrNull(stored, "scale"))},
          {"callerId", callerId(fieldOrNull(stored, "callerId"))},
          {"autoZ", autoZ(fieldOrNull(stored, "autoZ"))}};
}

std::optional<CallerIdDevice> callerIdDeviceOf(const json::object& config) {
  const json::value record = config;
  const auto& device = fieldOrNull(fieldOrNull(record, "callerId"), "device");
  const auto url = textOf(field(device, "url"));
  const auto token = textOf(field(device, "token"));
  if (!url || !token) return std::nullopt;
  return CallerIdDevice{*url, *token};
}

json::object CounterConfigStore::get() const {
  const auto text = store_.get(key_);
  if (!text) return normaliseCounterConfig(nullptr);
  boost::system::error_code error;
  const auto stored = json::parse(*text, error);
  return normaliseCounterConfig(error ? json::value(nullptr) : stored);
}

void CounterConfigStore::set(const json::value& value) {
  const auto config = normaliseCounterConfig(value);
  store_.set(key_, json::serialize(config));
  // Iterates over a copy of the listener map, so a listener may unsubscribe or subscribe during
  // the call. A listener removed by an earlier one in the same round is still called this time.
  for (const auto& [id, listener] : std::map(listeners_)) listener(config);
}

std::function<void()> CounterConfigStore::onChange(std::function<void(const json::object&)> listener) {
  const auto id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  // The returned remover captures this, so it must not run after the store is destroyed.
  return [this, id] { listeners_.erase(id); };
}

void adoptCallerIdDevice(CounterConfigStore& config, const std::optional<CallerIdDevice>& fromEnvironment) {
  const auto text = config.storedText();
  // Any occurrence of the quoted key anywhere in the stored text counts as set, and with no stored
  // text at all the device is adopted. Nothing happens without a device from the environment.
  if (!fromEnvironment || (text && text->find("\"callerId\"") != std::string::npos)) return;
  auto record = config.get();
  // The normalised record always holds a callerId object, so as_object cannot fail here. Its show
  // flag is kept and only the device is replaced.
  record["callerId"].as_object()["device"] = json::object{{"url", fromEnvironment->url}, {"token", fromEnvironment->token}};
  config.set(record);
}

} // namespace kuvel::runtime
