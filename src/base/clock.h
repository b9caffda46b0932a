#pragma once
// Time as every component sees it: a clock to read and a scheduler to run work later. The runtime
// hands out one pair; tests hand out SimulatedTime and advance it instead of sleeping.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace kuvel {

using Millis = std::chrono::milliseconds;
using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

class Scheduler {
public:
  using TimerId = std::uint64_t;
  virtual ~Scheduler() = default;
  // Runs `work` once, `delay` from now, on the scheduler's thread.
  virtual TimerId after(Millis delay, std::function<void()> work) = 0;
  // Cancelling a timer that already ran or never existed does nothing.
  virtual void cancel(TimerId id) = 0;
};

class SystemClock final : public Clock {
public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// A clock and scheduler that move only when told. Timers fire in order of due time (ties in order
// of scheduling), each seeing the clock at its own due time; timers scheduled while advancing fire
// in the same advance if they fall due within it.
class SimulatedTime final : public Clock, public Scheduler {
public:
  explicit SimulatedTime(TimePoint start = TimePoint{std::chrono::seconds{1'700'000'000}}) : now_(start) {}

  TimePoint now() const override { return now_; }
  TimerId after(Millis delay, std::function<void()> work) override;
  void cancel(TimerId id) override;

  void advance(Millis by);
  std::size_t pendingTimers() const { return timers_.size(); }

private:
  TimePoint now_;
  TimerId nextId_ = 1;
  // Keyed by (due, id) so equal due times keep scheduling order.
  std::map<std::pair<TimePoint, TimerId>, std::function<void()>> timers_;
};

} // namespace kuvel
