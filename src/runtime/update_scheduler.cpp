/*
 * Runs a self-re-arming 15-minute tick that, while the store's local time is inside the window and
 * the device has been idle long enough, asks the host for an update and installs it when the
 * answer is not null.
 */
#include "runtime/update_scheduler.h"

#include "base/log.h"
#include "base/time_zone.h"

namespace json = boost::json;

namespace kuvel::runtime {

bool insideWindow(int minuteOfDay, const UpdateWindow& window) {
  const auto start = parseClockTime(window.start);
  const auto end = parseClockTime(window.end);
  if (!start || !end) return false;
  // Example of a window crossing midnight, 22:00 to 06:00 (start 1320, end 360): minute 1380 and
  // minute 300 are inside, minute 600 is not.
  if (*start <= *end) return *start <= minuteOfDay && minuteOfDay < *end;
  return minuteOfDay >= *start || minuteOfDay < *end;
}

std::string updateAddress(const std::string& cloudUrl) {
  return cloudUrl + "/v1/device-app/update/{{target}}/{{arch}}/{{current_version}}";
}

void UpdateScheduler::start() {
  stop();
  tick();
}

void UpdateScheduler::stop() {
  if (timer_) scheduler_.cancel(*timer_);
  timer_.reset();
}

bool UpdateScheduler::due() const {
  const auto local = toLocal(clock_.now(), storeTimeZone);
  return local && insideWindow(local->minuteOfDay, window_) && activity_.idleFor(kQuietFor);
}

void UpdateScheduler::tick() {
  // The next tick is armed before any check, so a skipped or failed check never stops the
  // schedule.
  timer_ = scheduler_.after(kInterval, [this] { tick(); });
  if (!due()) return;
  host_.call("update_check", {{"endpoint", address_}}, [this, alive = alive_](CommandOutcome check) {
    if (!check.ok()) return logLine(LogLevel::Warn, "update check failed: " + check.error);
    if (!*alive || check.value->is_null()) return;
    host_.call("update_install", {{"endpoint", address_}}, [](CommandOutcome install) {
      if (!install.ok()) logLine(LogLevel::Warn, "update check failed: " + install.error);
    });
  });
}

} // namespace kuvel::runtime
