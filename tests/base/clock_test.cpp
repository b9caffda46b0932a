/*
 * Tests SimulatedTime. advance fires due timers in due-time order, with ties in scheduling order
 * and now() at each timer's own due time. It skips cancelled timers and fires those that callbacks
 * schedule within the same advance.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kuvel;
using namespace std::chrono_literals;

TEST(SimulatedTime, FiresDueTimersInOrderAtTheirOwnTimes) {
  SimulatedTime time;
  const auto start = time.now();
  std::vector<std::pair<int, Millis>> fired;
  auto record = [&](int n) { return [&, n] { fired.emplace_back(n, std::chrono::duration_cast<Millis>(time.now() - start)); }; };
  time.after(300ms, record(3));
  time.after(100ms, record(1));
  time.after(100ms, record(2)); // same due time: scheduling order
  const auto cancelled = time.after(200ms, record(99));
  time.cancel(cancelled);

  time.advance(250ms);
  EXPECT_EQ(fired, (std::vector<std::pair<int, Millis>>{{1, 100ms}, {2, 100ms}}));
  EXPECT_EQ(time.now() - start, 250ms);
  time.advance(50ms);
  EXPECT_EQ(fired.back(), (std::pair<int, Millis>{3, 300ms}));
  EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST(SimulatedTime, TimersScheduledWhileAdvancingFireWithinTheSameAdvance) {
  SimulatedTime time;
  int rounds = 0;
  std::function<void()> loop = [&] {
    ++rounds;
    time.after(2000ms, loop);
  };
  time.after(2000ms, loop);
  time.advance(10'000ms);
  // Rounds fire at 2, 4, 6, 8 and 10 s, each scheduling the next; the one due at 12 s stays
  // pending.
  EXPECT_EQ(rounds, 5);
  EXPECT_EQ(time.pendingTimers(), 1u);
}
