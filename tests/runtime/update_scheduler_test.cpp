// The update scheduler's quiet window, on simulated time in the store's zone (UTC+3).
#include "base/time_zone.h"
#include "runtime/update_scheduler.h"
#include "runtime/recording_host.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
using namespace std::chrono_literals;

namespace {

// 2026-03-10 at the given local time in Istanbul.
TimePoint istanbul(int hour, int minute) { return *fromLocal(2026, 3, 10, hour * 60 + minute, storeTimeZone); }

struct Night {
  test::RecordingHost host;
  SimulatedTime time;
  ActivityClock activity{time};
  UpdateScheduler updates{host, time, time, activity, {"03:00", "05:00"}, updateAddress("http://127.0.0.1:8790")};

  // The device was last touched `idle` before `at`, and the scheduler starts at `at`.
  Night(TimePoint at, Millis idle) : time(at - idle) {
    activity.touch();
    time.advance(idle);
    updates.start();
    host.settle();
  }
};

} // namespace

TEST(UpdateScheduler, ChecksOnlyInsideTheWindowAfterFiveQuietMinutes) {
  struct Case {
    int hour, minute;
    std::chrono::minutes idle;
    bool checks;
  } cases[] = {
      {4, 59, 6min, true},  // inside, quiet long enough
      {5, 0, 6min, false},  // the window's end is outside
      {4, 59, 4min, false}, // someone worked at it 4 minutes ago
      {3, 0, 6min, true},   // the window's start is inside
      {2, 59, 60min, false},
  };
  for (const auto& c : cases) {
    Night night(istanbul(c.hour, c.minute), c.idle);
    const auto checks = night.host.named("update_check");
    EXPECT_EQ(checks.size(), c.checks ? 1u : 0u) << c.hour << ":" << c.minute << " idle " << c.idle.count();
    if (!checks.empty()) {
      EXPECT_EQ(checks[0].args.at("endpoint"), "http://127.0.0.1:8790/v1/device-app/update/{{target}}/{{arch}}/{{current_version}}");
    }
    EXPECT_TRUE(night.host.named("update_install").empty()) << "no release was offered";
  }
}

TEST(UpdateScheduler, LooksAgainEveryFifteenMinutesAndInstallsAnOfferedRelease) {
  Night night(istanbul(4, 40), 2min);
  EXPECT_TRUE(night.host.named("update_check").empty());
  night.host.answers["update_check"] = boost::json::object{{"version", "0.3.0"}, {"notes", nullptr}};
  night.time.advance(15min); // 04:55, quiet for 17 minutes
  night.host.settle();
  ASSERT_EQ(night.host.named("update_check").size(), 1u);
  ASSERT_EQ(night.host.named("update_install").size(), 1u);
  EXPECT_EQ(night.host.named("update_install")[0].args.at("endpoint"), night.host.named("update_check")[0].args.at("endpoint"));
}

TEST(UpdateScheduler, AFailedCheckIsOnlyLoggedAndTheNextOneComes) {
  Night night(istanbul(3, 10), 10min);
  night.host.failures["update_check"] = "ağ yok";
  night.time.advance(15min);
  night.host.settle();
  EXPECT_EQ(night.host.named("update_check").size(), 2u);
  EXPECT_TRUE(night.host.named("update_install").empty());
}

TEST(UpdateWindow, AWindowPastMidnightHoldsBothEnds) {
  const UpdateWindow overnight{"23:00", "02:00"};
  EXPECT_TRUE(insideWindow(23 * 60, overnight));
  EXPECT_TRUE(insideWindow(60, overnight));
  EXPECT_FALSE(insideWindow(2 * 60, overnight));
  EXPECT_FALSE(insideWindow(12 * 60, overnight));
  EXPECT_FALSE(insideWindow(4 * 60, UpdateWindow{"3:00", "05:00"})) << "an unreadable window holds nothing";
}
