#pragma once
// The last device sequence number a device used, kept as decimal text under
// "{prefix}:{deviceId}:lastDeviceSeq" so that numbers continue across restarts. The counter,
// waiter and kiosk runtimes use their device kind as prefix; the live link's direct sends use
// "device".
#include "base/key_value_store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuvel::events {

std::string lastDeviceSeqKey(std::string_view prefix, std::string_view deviceId);

// 0 when the key is absent or does not hold a number of 0 or more.
std::int64_t readLastDeviceSeq(const KeyValueStore& store, const std::string& key);

void writeLastDeviceSeq(KeyValueStore& store, const std::string& key, std::int64_t deviceSeq, KeyValueStore::Written written = {});

} // namespace kuvel::events
