/*
 * Stores and reloads one device's last sequence number as decimal text in a key-value store, under
 * a key built from a prefix and the device id.
 */
#include "events/device_sequence.h"

#include <charconv>

namespace kuvel::events {

// For prefix "counter" and device "d1" the key is "counter:d1:lastDeviceSeq".
std::string lastDeviceSeqKey(std::string_view prefix, std::string_view deviceId) {
  return std::string(prefix) + ":" + std::string(deviceId) + ":lastDeviceSeq";
}

std::int64_t readLastDeviceSeq(const KeyValueStore& store, const std::string& key) {
  const auto text = store.get(key);
  if (!text) return 0;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be a number of 0 or more, so "12x" and "-3" both read as 0.
  if (ec != std::errc{} || end != text->data() + text->size() || value < 0) return 0;
  return value;
}

void writeLastDeviceSeq(KeyValueStore& store, const std::string& key, std::int64_t deviceSeq, KeyValueStore::Written written) {
  store.set(key, std::to_string(deviceSeq), std::move(written));
}

} // namespace kuvel::events
