#include "runtime/profile_watcher.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
using namespace std::chrono_literals;

TEST(ProfileWatcher, RestartsAtTheFirstQuietTickAfterAChange) {
  SimulatedTime time;
  ActivityClock activity(time);
  int refreshes = 0;
  bool changeReported = false;
  int restarts = 0;
  ProfileWatcher watcher(
      time, activity,
      [&](std::function<void(bool)> changed) {
        ++refreshes;
        changed(changeReported);
      },
      [&] { ++restarts; });
  watcher.start();

  time.advance(59s);
  EXPECT_EQ(refreshes, 0) << "no tick at start";
  time.advance(1s);
  EXPECT_EQ(refreshes, 1);

  changeReported = true;
  time.advance(60s); // tick 2 learns of the change
  activity.touch();  // someone works at the device
  time.advance(60s); // tick 3: touched exactly 60 s ago, not more
  EXPECT_EQ(restarts, 0);
  time.advance(60s); // tick 4: quiet for 120 s
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(refreshes, 2) << "once a change is known the cloud is not asked again";
  time.advance(10min);
  EXPECT_EQ(restarts, 1) << "the watcher ends with the restart";
}
