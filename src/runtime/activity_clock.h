#pragma once
// The moment of the last key or pointer press on any screen (initially the moment the device
// started). Timers that must not disturb someone at work ask whether the device has been idle.
#include "base/clock.h"

namespace kuvel::runtime {

class ActivityClock {
public:
  explicit ActivityClock(const Clock& clock) : clock_(clock), last_(clock.now()) {}

  void touch() { last_ = clock_.now(); }
  // Idle for `span` when more than `span` has passed since the last press.
  bool idleFor(Millis span) const { return clock_.now() - last_ > span; }

private:
  const Clock& clock_;
  TimePoint last_;
};

} // namespace kuvel::runtime
