/*
 * Re-arms a one-minute timer that asks `refresh` whether anything changed and, once a change is
 * reported, calls `restart` at the first tick after the device has been idle long enough.
 */
#include "runtime/profile_watcher.h"

namespace kuvel::runtime {

void ProfileWatcher::start() {
  stop();
  timer_ = scheduler_.after(kInterval, [this] { tick(); });
}

void ProfileWatcher::stop() {
  if (timer_) scheduler_.cancel(*timer_);
  timer_.reset();
  *alive_ = false;
  // Marking the old flag dead before replacing it makes any refresh answer still in flight from
  // before `stop` be ignored.
  alive_ = std::make_shared<bool>(true);
}

void ProfileWatcher::tick() {
  timer_.reset();
  if (changed_ && activity_.idleFor(kQuietFor)) return restart_();
  timer_ = scheduler_.after(kInterval, [this] { tick(); });
  // After a change has been seen, no further refresh is asked for; the ticks only wait for quiet.
  if (changed_) return;
  refresh_([this, alive = alive_](bool changed) {
    if (*alive && changed) changed_ = true;
  });
}

} // namespace kuvel::runtime
