/*
 * Buffers log entries in memory and writes the whole list to the key-value store after each
 * change. The constructor reloads and checks what was saved. add appends an entry and evicts by
 * level once over capacity. pending and remove let an uploader take entries from the front and
 * drop them by id once they are sent.
 */
#include "sync/device_log.h"

#include "base/ids.h"
#include "base/instant.h"
#include "base/turkish_text.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <array>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// The levels levelNamed can read back; a stored level name outside this list makes its entry
// invalid.
constexpr std::array kLevels{LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error};

std::optional<LogLevel> levelNamed(std::string_view name) {
  for (auto level : kLevels) {
    if (logLevelName(level) == name) return level;
  }
  return std::nullopt;
}


} // namespace

DeviceLog::DeviceLog(KeyValueStore& store, std::string key) : store_(store), key_(std::move(key)) {
  const auto text = store_.get(key_);
  if (!text) return;
  boost::system::error_code ec;
  const auto list = json::parse(*text, ec);
  if (ec || !list.is_array()) return;
  for (const auto& item : list.get_array()) {
    const auto* o = item.if_object();
    if (!o) continue;
    const auto* id = o->if_contains("id");
    const auto* level = o->if_contains("level");
    const auto* message = o->if_contains("message");
    const auto* at = o->if_contains("occurredAt");
    const auto* context = o->if_contains("context");
    auto parsedLevel = level && level->is_string() ? levelNamed(level->get_string()) : std::nullopt;
    // Entries missing an id, a known level, a message or a timestamp are skipped. A context that
    // is not an object is dropped and the entry kept.
    if (!id || !id->is_string() || !parsedLevel || !message || !message->is_string() || !at || !at->is_string()) continue;
    entries_.push_back({std::string(id->get_string()), *parsedLevel, std::string(message->get_string()),
                        context && context->is_object() ? std::optional(context->get_object()) : std::nullopt, std::string(at->get_string())});
  }
}

void DeviceLog::add(LogLevel level, std::string_view message, std::optional<json::object> context, TimePoint at) {
  // The id is derived from the entry time in milliseconds, and the message is cut with
  // firstCharacters.
  entries_.push_back({newId(unixMillis(at)), level, std::string(firstCharacters(message, 500)), std::move(context), formatInstant(at)});
  while (entries_.size() > kCapacity) {
    // Levels are compared with <, so the enum's order decides which level is lowest. The first,
    // oldest entry of that level is removed; e.g. while any Debug entry exists, the oldest Debug
    // goes even if older Info entries exist.
    const auto lowest = std::min_element(entries_.begin(), entries_.end(), [](const LogEntry& a, const LogEntry& b) { return a.level < b.level; })->level;
    entries_.erase(std::find_if(entries_.begin(), entries_.end(), [lowest](const LogEntry& e) { return e.level == lowest; }));
  }
  save();
}

std::vector<LogEntry> DeviceLog::pending(std::size_t n) const {
  // The oldest n entries in insertion order, or fewer when the buffer is smaller; they stay until
  // removed by id.
  return {entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(std::min(n, entries_.size()))};
}

void DeviceLog::remove(const std::vector<std::string>& ids) {
  // Ids not present are ignored, and the store is written only if something was removed.
  const auto removed = std::erase_if(entries_, [&](const LogEntry& e) { return std::find(ids.begin(), ids.end(), e.id) != ids.end(); });
  if (removed > 0) save();
}

json::value DeviceLog::toJson(const LogEntry& entry) {
  json::object o{{"id", entry.id}, {"level", logLevelName(entry.level)}, {"message", entry.message}, {"occurredAt", entry.occurredAt}};
  if (entry.context) o["context"] = *entry.context;
  return o;
}

void DeviceLog::save() {
  json::array list;
  list.reserve(entries_.size());
  for (const auto& entry : entries_) list.push_back(toJson(entry));
  // A failed write is ignored: the entries stay in memory and the next change writes them again.
  store_.set(key_, json::serialize(list));
}

std::function<void()> logStorageFailures(DeviceLog& log, KeyValueStore& store, const Clock& clock) {
  // Captures log and clock by reference, so both must outlive the subscription.
  return store.onWriteFailed([&log, &clock](const std::string& error) {
    log.add(LogLevel::Error, "Kayıt diske yazılamadı: " + error, json::object{{"kind", "STORAGE"}}, clock.now());
  });
}

} // namespace kuvel::sync
