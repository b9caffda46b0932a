/*
 * Tests PendingZQueue, which keeps Z reports the hub has not yet stored in the key-value store
 * under its key, where a queue created later reads them back. Retry sends the entries one at a
 * time through a Send callback and reports the count still waiting. The fixture's send() records
 * each attempt with its completion, so the test decides when and how each send finishes.
 */
#include "fiscal/z_pending_queue.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::fiscal;

namespace {

PendingZ pendingZ(const std::string& zNo) { return {"2026-12-12", {zNo, 1000, 100, 2, "SN1", std::nullopt, std::nullopt, std::nullopt}}; }

struct PendingZQueueTest : ::testing::Test {
  test::MapHost host;
  KeyValueStore store{host};
  PendingZQueue queue{store, "pos:pending-z"};
  std::vector<std::pair<std::string, std::function<void(bool)>>> sends; // answered by the test

  PendingZQueue::Send send() {
    return [this](const PendingZ& entry, std::function<void(bool)> stored) { sends.emplace_back(entry.result.zNo, std::move(stored)); };
  }
};

TEST_F(PendingZQueueTest, PersistedAndKeptUntilStored) {
  queue.append(pendingZ("0007"));
  queue.append(pendingZ("0008"));
  // Once the host settles, a second queue on the same store sees both entries.
  host.settle();
  // A new queue on the same store (the next start) reads what was kept.
  PendingZQueue again(store, "pos:pending-z");
  EXPECT_EQ(again.entries(), (std::vector<PendingZ>{pendingZ("0007"), pendingZ("0008")}));

  std::optional<std::size_t> remaining;
  queue.retry(send(), [&](std::size_t n) { remaining = n; });
  ASSERT_EQ(sends.size(), 1u); // one at a time
  // A failed send keeps "0007" and moves on to the next entry.
  sends[0].second(false);
  ASSERT_EQ(sends.size(), 2u);
  sends[1].second(true);
  // One entry remains, the one that failed.
  EXPECT_EQ(remaining, 1u);
  EXPECT_EQ(queue.entries(), std::vector<PendingZ>{pendingZ("0007")});
}

TEST_F(PendingZQueueTest, ARetryJoinsTheRunningOneAndKeepsWhatArrivesMeanwhile) {
  queue.append(pendingZ("0007"));
  std::vector<std::size_t> answers;
  queue.retry(send(), [&](std::size_t n) { answers.push_back(n); });
  // The second retry joins the running one, so only one send starts and both callbacks later
  // receive 1.
  queue.retry(send(), [&](std::size_t n) { answers.push_back(n); });
  queue.append(pendingZ("0008")); // a Z taken while the retry runs
  ASSERT_EQ(sends.size(), 1u);
  sends[0].second(true);
  EXPECT_EQ(sends.size(), 1u); // "0008" waits for the next retry
  EXPECT_EQ(answers, (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(queue.entries(), std::vector<PendingZ>{pendingZ("0008")});
}

} // namespace
