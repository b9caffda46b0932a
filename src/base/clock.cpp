/*
 * advance pops the earliest due timer one at a time, so work scheduled while running can fire in
 * the same advance.
 */
#include "base/clock.h"

#include <algorithm>

namespace kuvel {

Scheduler::TimerId SimulatedTime::after(Millis delay, std::function<void()> work) {
  const TimerId id = nextId_++;
  // A negative delay counts as zero.
  timers_.emplace(std::pair{now_ + std::max(delay, Millis{0}), id}, std::move(work));
  return id;
}

void SimulatedTime::cancel(TimerId id) {
  std::erase_if(timers_, [id](const auto& entry) { return entry.first.second == id; });
}

void SimulatedTime::advance(Millis by) {
  const TimePoint target = now_ + by;
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    // Each timer is removed before its work runs, so the work may cancel timers or schedule new
    // ones.
    auto node = timers_.extract(timers_.begin());
    now_ = node.key().first;
    node.mapped()();
  }
  now_ = target;
}

} // namespace kuvel
