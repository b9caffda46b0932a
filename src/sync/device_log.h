#pragma once
// The device's log buffer, which the upload loop sends to the hub: at most 1000 entries, kept as
// one JSON array under a key of the key-value store. When full, the oldest entry of the lowest
// level present goes first, so warnings and errors outlive chatter.
#include "base/clock.h"
#include "base/key_value_store.h"
#include "base/log.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::sync {

struct LogEntry {
  std::string id;
  LogLevel level = LogLevel::Info;
  std::string message; // the first 500 characters
  std::optional<boost::json::object> context;
  std::string occurredAt;
};

class DeviceLog {
public:
  static constexpr std::size_t kCapacity = 1000;

  DeviceLog(KeyValueStore& store, std::string key = "kuvel.device-logs");

  void add(LogLevel level, std::string_view message, std::optional<boost::json::object> context, TimePoint at);
  std::vector<LogEntry> pending(std::size_t n = 200) const;
  void remove(const std::vector<std::string>& ids);
  std::size_t size() const { return entries_.size(); }

  // The entries as the hub's log route takes them.
  static boost::json::value toJson(const LogEntry& entry);

private:
  void save();

  KeyValueStore& store_;
  std::string key_;
  std::vector<LogEntry> entries_;
};

// Writes an ERROR entry (kind STORAGE) into `log` each time the store's writes begin to fail.
// Answers the function that stops it.
std::function<void()> logStorageFailures(DeviceLog& log, KeyValueStore& store, const Clock& clock);

} // namespace kuvel::sync
