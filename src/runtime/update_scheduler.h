#pragma once
// Application updates in a quiet window: a check at start and every 15 minutes; when the local
// time is inside the update window and nobody has touched the device for 5 minutes, `update_check`
// with the update address, then `update_install` when a release is offered. Failures are logged
// and the next check comes as usual.
#include "base/clock.h"
#include "base/host_port.h"
#include "runtime/activity_clock.h"

#include <memory>
#include <optional>
#include <string>

namespace kuvel::runtime {

struct UpdateWindow {
  std::string start; // "HH:MM" local time
  std::string end;
};

// Inside when start <= minute < end; a window whose end comes before its start crosses midnight.
// A window whose texts are not "HH:MM" holds no minute.
bool insideWindow(int minuteOfDay, const UpdateWindow& window);

// The update address of a device paired with `cloudUrl`; the host fills the placeholders.
std::string updateAddress(const std::string& cloudUrl);

class UpdateScheduler {
public:
  static constexpr Millis kInterval{900'000};
  static constexpr Millis kQuietFor{300'000};

  UpdateScheduler(HostPort& host, Scheduler& scheduler, const Clock& clock, const ActivityClock& activity, UpdateWindow window,
                  std::string address)
      : host_(host), scheduler_(scheduler), clock_(clock), activity_(activity), window_(std::move(window)), address_(std::move(address)) {}
  ~UpdateScheduler() { stop(); }
  UpdateScheduler(const UpdateScheduler&) = delete;
  UpdateScheduler& operator=(const UpdateScheduler&) = delete;

  void start();
  void stop();

private:
  void tick();
  bool due() const;

  HostPort& host_;
  Scheduler& scheduler_;
  const Clock& clock_;
  const ActivityClock& activity_;
  UpdateWindow window_;
  std::string address_;
  std::optional<Scheduler::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::runtime
