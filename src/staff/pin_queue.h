#pragma once
// PIN entries of one device, compared with the staff's hashes off the core thread (each hash costs
// tens of milliseconds) and taken one at a time in the order they came: an entry's turn comes only
// once the one before it has been answered, so answers keep their order and whatever an answer
// counts (wrong entries, a lock) is counted before the next entry is looked at.
#include "base/off_core.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::staff {

class PinQueue {
public:
  using Hashes = std::vector<std::optional<std::string>>;
  // Runs on the core thread when the entry's turn comes: answers the hashes to compare the PIN
  // with, or nothing when it answered the entry by itself (locked, nobody to check).
  using Turn = std::function<std::optional<Hashes>()>;
  // The index of the first hash the PIN matches, on the core thread.
  using Matched = std::function<void(std::optional<std::size_t>)>;

  explicit PinQueue(OffCore offCore = {}) : offCore_(std::move(offCore)) {}
  PinQueue(const PinQueue&) = delete;
  PinQueue& operator=(const PinQueue&) = delete;

  // Nothing of an entry runs once the queue is gone.
  void add(std::string pin, Turn turn, Matched matched);

private:
  struct Entry {
    std::string pin;
    Turn turn;
    Matched matched;
  };
  void next();

  OffCore offCore_;
  std::deque<Entry> queue_;
  bool checking_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::staff
