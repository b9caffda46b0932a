/*
 * Tests KioskLock's keep-awake thread using a fake keep-awake that counts holds and releases, and
 * a sleep that blocks until the test allows one more round. Every round is released by hand, so
 * each check happens at a known step of the thread, and waitFor fails after ten seconds instead of
 * hanging.
 */
#include "host/kiosk_lock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace kuvel::host;

namespace {

// A keep-awake whose rounds the test releases one at a time instead of waiting 30 seconds.
struct SteppedRounds {
  // One mutex guards every counter and is shared with FakeKeepAwake.
  std::mutex mutex;
  std::condition_variable changed;
  int holds = 0;
  int releases = 0;
  int sleeping = 0;
  int roundsAllowed = 0;

  // Counts the thread as sleeping and wakes any waiter, then blocks until a round is allowed and
  // uses that round up.
  void sleep() {
    std::unique_lock lock(mutex);
    ++sleeping;
    changed.notify_all();
    changed.wait(lock, [&] { return roundsAllowed > 0; });
    --roundsAllowed;
    --sleeping;
  }
  // The ASSERT fails the test if the condition is not met within ten seconds.
  void waitFor(auto condition) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), condition));
  }
  void allowRound() {
    std::lock_guard lock(mutex);
    ++roundsAllowed;
    changed.notify_all();
  }
};

struct FakeKeepAwake final : KeepAwake {
  SteppedRounds& rounds;
  explicit FakeKeepAwake(SteppedRounds& r) : rounds(r) {}
  void hold() override {
    std::lock_guard lock(rounds.mutex);
    ++rounds.holds;
  }
  void release() override {
    std::lock_guard lock(rounds.mutex);
    ++rounds.releases;
    rounds.changed.notify_all();
  }
};

} // namespace

// Two ons start only one thread. The first hold comes before the first sleep and another after
// each round, so one round gives two holds.
TEST(KioskLock, OnTwiceStartsOneKeepAwakeThreadThatEndsAfterOff) {
  SteppedRounds rounds;
  KioskLock lock(std::make_shared<FakeKeepAwake>(rounds), [&](std::chrono::seconds s) {
    EXPECT_EQ(s, std::chrono::seconds(30));
    rounds.sleep();
  });
  lock.set(true);
  lock.set(true);
  rounds.waitFor([&] { return rounds.sleeping == 1; });
  rounds.allowRound(); // a second round re-asserts the hold
  rounds.waitFor([&] { return rounds.holds == 2 && rounds.sleeping == 1; });
  EXPECT_TRUE(lock.isOn());

  lock.set(false);
  lock.set(false); // already off: nothing happens
  EXPECT_FALSE(lock.isOn());
  rounds.allowRound();
  // After the lock is off, the next round gives one release and no further hold.
  rounds.waitFor([&] { return rounds.releases == 1; });
  EXPECT_EQ(rounds.holds, 2);
}

TEST(KioskLock, OffAndOnWithinARoundKeepsItOn) {
  SteppedRounds rounds;
  KioskLock lock(std::make_shared<FakeKeepAwake>(rounds), [&](std::chrono::seconds) { rounds.sleep(); });
  lock.set(true);
  rounds.waitFor([&] { return rounds.sleeping == 1; });
  lock.set(false);
  // The first thread is still asleep, so turning on again starts a second thread.
  lock.set(true); // a second thread while the first still sleeps
  rounds.waitFor([&] { return rounds.sleeping == 2; });
  rounds.allowRound();
  rounds.allowRound();
  // Each of the two threads holds once before it sleeps and once after its round, four holds in
  // all.
  rounds.waitFor([&] { return rounds.holds == 4 && rounds.sleeping == 2; });
  EXPECT_EQ(rounds.releases, 0) << "the first thread saw the lock on again and went on";
  lock.release();
  rounds.allowRound();
  rounds.allowRound();
  // release ends both threads, and each gives one release.
  rounds.waitFor([&] { return rounds.releases == 2; });
}
