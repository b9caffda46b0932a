#pragma once
// Watches the device profile in the cloud every minute. Once a refresh has reported a change (a new
// device type or number range), the device restarts at the first tick at which nobody has touched
// it for a minute. The first tick comes a minute after start: the boot has just refreshed.
#include "base/clock.h"
#include "runtime/activity_clock.h"

#include <functional>
#include <memory>
#include <optional>

namespace kuvel::runtime {

class ProfileWatcher {
public:
  static constexpr Millis kInterval{60'000};
  static constexpr Millis kQuietFor{60'000};

  // `refresh` answers whether the cloud reported a change.
  using Refresh = std::function<void(std::function<void(bool changed)>)>;

  ProfileWatcher(Scheduler& scheduler, const ActivityClock& activity, Refresh refresh, std::function<void()> restart)
      : scheduler_(scheduler), activity_(activity), refresh_(std::move(refresh)), restart_(std::move(restart)) {}
  ~ProfileWatcher() { stop(); }
  ProfileWatcher(const ProfileWatcher&) = delete;
  ProfileWatcher& operator=(const ProfileWatcher&) = delete;

  void start();
  void stop();

private:
  void tick();

  Scheduler& scheduler_;
  const ActivityClock& activity_;
  Refresh refresh_;
  std::function<void()> restart_;
  bool changed_ = false;
  std::optional<Scheduler::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::runtime
