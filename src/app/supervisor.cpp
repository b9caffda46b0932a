/*
 * Runs the child in a loop until it exits with code zero or cannot be started. The child marker is
 * appended once before the loop, and each non-zero code gets a delay from RestartPolicy that is
 * slept through the injected sleep function.
 */
#include "app/supervisor.h"

#include "base/log.h"

#include <algorithm>

namespace kuvel::app {

std::chrono::seconds RestartPolicy::delayAfterAbnormalEnd(TimePoint now) {
  // Ends a minute or more old are dropped before counting. For example, four ends within the last
  // 60 s make the fifth wait 30 s.
  std::erase_if(recentEnds_, [now](TimePoint end) { return now - end >= std::chrono::seconds(60); });
  const auto earlier = recentEnds_.size();
  recentEnds_.push_back(now);
  return std::chrono::seconds(earlier >= 4 ? 30 : 2);
}

Supervisor::End Supervisor::run(const std::vector<std::string>& args) {
  auto childArgs = args;
  childArgs.emplace_back(kChildMarker);
  for (;;) {
    const auto exitCode = launcher_.runChild(childArgs);
    if (!exitCode) return End::RunInProcess;
    if (*exitCode == 0) return End::ChildEndedCleanly;
    const auto delay = policy_.delayAfterAbnormalEnd(clock_.now());
    logLine(LogLevel::Warn, "application ended with " + std::to_string(*exitCode) + "; starting it again in " + std::to_string(delay.count()) + " s");
    sleep_(delay);
  }
}

} // namespace kuvel::app
