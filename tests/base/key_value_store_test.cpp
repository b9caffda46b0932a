/*
 * Tests KeyValueStore against a host that records storage calls and finishes them on demand. load
 * fills memory once, and reads answer from memory in load order. Changes made within one turn
 * leave as one storage_commit, with one batch in flight while the next gathers. Write callbacks
 * and afterWrites wait for the batch carrying their change. A failed batch is reported once and
 * its keys go out again, and clear removes every key.
 */
#include "base/key_value_store.h"

#include <gtest/gtest.h>

#include <deque>

using namespace kuvel;
namespace json = boost::json;

namespace {

// Records every host call and lets the test finish them one at a time, as the core thread would.
struct RecordingHost final : HostPort {
  struct Call {
    std::string name;
    json::object args;
    Done done;
  };
  std::deque<Call> waiting;
  std::vector<std::string> log;

  // Each call is logged as its name followed by key=value for a set and key- for a removal, then
  // parked until finish.
  void call(std::string name, json::object args, Done done) override {
    std::string entry = name;
    if (const auto* changes = args.if_contains("changes")) {
      for (const auto& change : changes->as_array()) {
        const auto& c = change.as_object();
        entry += " " + std::string(c.at("key").as_string()) + (c.contains("value") ? "=" + std::string(c.at("value").as_string()) : "-");
      }
    }
    log.push_back(entry);
    waiting.push_back({std::move(name), std::move(args), std::move(done)});
  }
  // Completes the oldest parked call, so calls finish first-in first-out.
  void finish(CommandOutcome outcome = CommandOutcome::success(nullptr)) {
    auto call = std::move(waiting.front());
    waiting.pop_front();
    call.done(std::move(outcome));
  }
};

// Work deferred to the end of the turn, run when the test says the turn is over.
struct Turns {
  std::deque<std::function<void()>> later;
  // The store hands its end-of-turn work here; where a test builds the store without a defer, a
  // set reaches the host at once.
  KeyValueStore::Defer defer() {
    return [this](std::function<void()> work) { later.push_back(std::move(work)); };
  }
  void end() {
    while (!later.empty()) {
      auto next = std::move(later.front());
      later.pop_front();
      next();
    }
  }
};

} // namespace

TEST(KeyValueStore, LoadsOnceAndAnswersFromMemoryInLoadOrder) {
  RecordingHost host;
  KeyValueStore store(host);
  bool ready = false;
  store.load([&] { ready = true; });
  // The loaded object gives b before a, and keyAt follows that order, not sorted order.
  host.finish(CommandOutcome::success(json::object{{"b", "2"}, {"a", "1"}}));
  ASSERT_TRUE(ready);
  EXPECT_EQ(store.size(), 2u);
  EXPECT_EQ(store.keyAt(0), "b");
  EXPECT_EQ(store.keyAt(1), "a");
  EXPECT_EQ(store.keyAt(2), std::nullopt);
  EXPECT_EQ(store.get("a"), "1");
  EXPECT_EQ(store.get("zz"), std::nullopt);
  EXPECT_EQ(host.log, std::vector<std::string>{"storage_load"});
}

TEST(KeyValueStore, TheChangesOfOneTurnLeaveAsOneBatchAndTheNextGathersMeanwhile) {
  RecordingHost host;
  Turns turns;
  KeyValueStore store(host, turns.defer());
  std::vector<std::string> written;
  auto note = [&](std::string what) { return [&written, what](const std::string& error) { written.push_back(what + (error.empty() ? "" : " " + error)); }; };
  store.set("a", "1", note("a"));
  store.set("b", "2");
  // a is set twice in the turn and only the last value 3 goes out; removing the absent key "never"
  // adds nothing to the batch.
  store.set("a", "3");
  store.remove("never");
  EXPECT_TRUE(host.waiting.empty()) << "nothing leaves before the turn is over";
  turns.end();
  ASSERT_EQ(host.waiting.size(), 1u);

  // b equals what the batch in flight carries, yet its callback still waits for that batch and
  // fires right after "a".
  store.set("b", "2", note("unchanged b")); // waits for the batch on its way
  store.remove("a");
  store.set("c", "4", note("c"));
  turns.end();
  // The second batch gathers while the first is in flight.
  EXPECT_EQ(host.waiting.size(), 1u) << "one batch at a time";
  host.finish();
  EXPECT_EQ(written, (std::vector<std::string>{"a", "unchanged b"}));
  turns.end();
  host.finish();
  EXPECT_EQ(written, (std::vector<std::string>{"a", "unchanged b", "c"}));
  // The second batch holds only what differs from the first: b is absent, a is removed and c is
  // added.
  EXPECT_EQ(host.log, (std::vector<std::string>{"storage_commit a=3 b=2", "storage_commit a- c=4"}));
  EXPECT_EQ(store.get("a"), std::nullopt);
}

TEST(KeyValueStore, AfterWritesWaitsForEveryChangeMadeSoFar) {
  RecordingHost host;
  Turns turns;
  KeyValueStore store(host, turns.defer());
  std::vector<std::string> order;
  // With nothing pending the callback runs at once.
  store.afterWrites([&](const std::string&) { order.push_back("nothing pending"); });
  store.set("a", "1");
  store.afterWrites([&](const std::string&) { order.push_back("after a"); });
  turns.end();
  // Registered after the batch left, it still waits for that same batch, as "after a" does.
  store.afterWrites([&](const std::string&) { order.push_back("after the batch on its way"); });
  EXPECT_EQ(order, std::vector<std::string>{"nothing pending"});
  host.finish();
  EXPECT_EQ(order, (std::vector<std::string>{"nothing pending", "after a", "after the batch on its way"}));
}

TEST(KeyValueStore, AFailedBatchIsToldOnceAndItsKeysGoAgainWithTheNextBatch) {
  RecordingHost host;
  KeyValueStore store(host);
  std::vector<std::string> failures;
  const auto stop = store.onWriteFailed([&](const std::string& error) { failures.push_back(error); });
  std::string firstError = "unset";
  store.set("a", "1", [&](const std::string& error) { firstError = error; });
  // Without a defer the set left at once; its callback gets the host's error text while memory
  // keeps the value.
  host.finish(CommandOutcome::failure("No space left on device (os error 28)"));
  EXPECT_EQ(firstError, "No space left on device (os error 28)");
  EXPECT_EQ(store.get("a"), "1") << "memory stays ahead of the disk";

  store.set("b", "2");
  // A second failure in a row adds no report; the listener hears when writing starts to fail, not
  // of every failed batch.
  host.finish(CommandOutcome::failure("No space left on device (os error 28)"));
  EXPECT_EQ(failures, std::vector<std::string>{"No space left on device (os error 28)"}) << "told when writing starts to fail";

  store.set("a", "5");
  store.set("c", "3");
  // a=5 leaves at once together with b from the failed batch, and c waits behind it.
  ASSERT_EQ(host.waiting.size(), 1u);
  host.finish();
  host.finish();
  // Trace: a=1 fails, then a=1 b=2 retries a alongside the new b and fails, then a=5 b=2 carries
  // the new a with the retried b, and c=3 follows.
  EXPECT_EQ(host.log, (std::vector<std::string>{"storage_commit a=1", "storage_commit a=1 b=2", "storage_commit a=5 b=2", "storage_commit c=3"}));

  store.set("e", "5");
  host.finish(CommandOutcome::failure("Input/output error (os error 5)"));
  // A success in between makes the next failure reported again.
  EXPECT_EQ(failures.size(), 2u) << "told again after writes had worked";
  // Calling the function onWriteFailed returned unsubscribes the listener.
  stop();
}

TEST(KeyValueStore, ClearRemovesEveryKeyAndKeysKeepTheirOrder) {
  RecordingHost host;
  Turns turns;
  KeyValueStore store(host, turns.defer());
  store.load({});
  host.finish(CommandOutcome::success(json::object{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  store.remove("a");
  turns.end();
  host.finish();
  store.set("a", "again");
  turns.end();
  host.finish();
  EXPECT_EQ(store.keyAt(0), "b");
  // Removing a and setting it again puts it after b and c.
  EXPECT_EQ(store.keyAt(2), "a") << "a key set again is the newest";
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  turns.end();
  host.finish();
  // clear writes a removal for each of the three keys in one batch.
  EXPECT_EQ(host.log.back(), "storage_commit a- b- c-");
}
