#pragma once
// Z reports the hub has not stored yet, kept in the key-value store as a JSON list of
// {businessDate, result} until a retry stores them; nothing in it is ever dropped unsent.
#include "base/hub_route.h"
#include "base/key_value_store.h"
#include "fiscal/z_compare.h"

#include <functional>
#include <string>
#include <vector>

namespace kuvel::fiscal {

struct PendingZ {
  std::string businessDate;
  ZResult result;
  bool operator==(const PendingZ&) const = default;
};

class PendingZQueue {
public:
  // Sends one Z; `stored` runs once with whether the hub stored it.
  using Send = std::function<void(const PendingZ&, std::function<void(bool stored)> stored)>;

  // `key`: "kiosk:{deviceId}:pendingZ" on a kiosk, "pos:pending-z" on the counter.
  PendingZQueue(KeyValueStore& store, std::string key) : store_(store), key_(std::move(key)) {}

  std::vector<PendingZ> entries() const;
  void append(const PendingZ& entry);

  // Sends every queued Z once, one after another, and removes those stored; `done` gets how many
  // remain. A retry asked for while one runs joins it. Entries appended meanwhile stay queued.
  void retry(const Send& send, std::function<void(std::size_t remaining)> done);

private:
  void sendNext(std::size_t index);
  void finish();

  KeyValueStore& store_;
  std::string key_;
  bool running_ = false;
  Send send_;
  std::vector<PendingZ> batch_;
  std::vector<bool> stored_;
  std::vector<std::function<void(std::size_t)>> waiting_;
};

} // namespace kuvel::fiscal
