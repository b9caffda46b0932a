/*
 * add appends an entry and calls next. next starts the first entry whose turn asks for hashes.
 * checking_ holds later entries back until that search has answered on the core thread, and then
 * next runs again.
 */
#include "staff/pin_queue.h"

#include "staff/pin_hash.h"

namespace kuvel::staff {

void PinQueue::add(std::string pin, Turn turn, Matched matched) {
  queue_.push_back({std::move(pin), std::move(turn), std::move(matched)});
  next();
}

void PinQueue::next() {
  const std::weak_ptr<bool> alive = alive_;
  while (!checking_ && !queue_.empty()) {
    auto entry = std::make_shared<Entry>(std::move(queue_.front()));
    queue_.pop_front();
    // The turn may destroy the queue or answer the entry itself. In the second case the loop moves
    // straight on to the following entry.
    auto hashes = entry->turn();
    if (alive.expired()) return;
    if (!hashes) continue;
    checking_ = true;
    auto match = std::make_shared<std::optional<std::size_t>>();
    runOffCore(
        offCore_,
        [match, pin = entry->pin, hashes = std::move(*hashes)] {
          for (std::size_t i = 0; i < hashes.size(); ++i) {
            if (hashes[i] && pinMatches(pin, *hashes[i])) {
              *match = i;
              return;
            }
          }
        },
        [this, alive, entry, match] {
          if (alive.expired()) return;
          checking_ = false;
          entry->matched(*match);
          if (!alive.expired()) next();
        });
    if (alive.expired()) return;
  }
}

} // namespace kuvel::staff
