#pragma once
// The counter's own configuration (`pos:{deviceId}:config`): fiscal device, display, printing,
// payment types, hidden sections and categories, scale, caller-ID device and automatic Z. Every
// read and every write goes through `normaliseCounterConfig`, so what the screens and the runtime
// see is always a whole record with known values.
#include "base/key_value_store.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kuvel::runtime {

std::string counterConfigKey(const std::string& deviceId);

// Unknown fields are dropped, unknown values take their defaults; anything that is not an object
// gives the defaults.
boost::json::object normaliseCounterConfig(const boost::json::value& stored);

struct CallerIdDevice {
  std::string url;
  std::string token;
};
std::optional<CallerIdDevice> callerIdDeviceOf(const boost::json::object& config);

class CounterConfigStore {
public:
  CounterConfigStore(KeyValueStore& store, std::string key) : store_(store), key_(std::move(key)) {}

  // The stored value normalised; an unreadable value gives the defaults.
  boost::json::object get() const;
  // The stored text as it is, for the one question normalising cannot answer: was a field ever set.
  std::optional<std::string> storedText() const { return store_.get(key_); }
  // Normalises, persists (a failed write is ignored) and tells every listener.
  void set(const boost::json::value& value);
  // The answer removes the listener.
  std::function<void()> onChange(std::function<void(const boost::json::object&)> listener);

private:
  KeyValueStore& store_;
  std::string key_;
  std::map<std::uint64_t, std::function<void(const boost::json::object&)>> listeners_;
  std::uint64_t nextListener_ = 0;
};

// A caller-ID service named by the environment becomes the configured device, unless the stored
// configuration has ever had a `callerId` of its own.
void adoptCallerIdDevice(CounterConfigStore& config, const std::optional<CallerIdDevice>& fromEnvironment);

} // namespace kuvel::runtime
