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

  void call(std::string name, json::object args, Done done) override {
    log.push_back(name + (args.contains("key") ? " " + std::string(args.at("key").as_string()) : ""));
    waiting.push_back({std::move(name), std::move(args), std::move(done)});
  }
  void finish(CommandOutcome outcome = CommandOutcome::success(nullptr)) {
    auto call = std::move(waiting.front());
    waiting.pop_front();
    call.done(std::move(outcome));
  }
};

} // namespace

TEST(KeyValueStore, LoadsOnceAndAnswersFromMemoryInLoadOrder) {
  RecordingHost host;
  KeyValueStore store(host);
  bool ready = false;
  store.load([&] { ready = true; });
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

TEST(KeyValueStore, WritesOneAtATimeInOrderAndSkipsUnchangedValues) {
  RecordingHost host;
  KeyValueStore store(host);
  std::vector<std::string> written;
  store.set("device:pairing", "x", [&](const std::string&) { written.push_back("first"); });
  store.set("device:pairing", "y");
  store.set("device:pairing", "y", [&](const std::string&) { written.push_back("unchanged"); });
  store.remove("other");
  store.remove("device:pairing");

  EXPECT_EQ(store.get("device:pairing"), std::nullopt);
  ASSERT_EQ(host.waiting.size(), 1u) << "only one write may be in flight";
  EXPECT_EQ(host.waiting.front().args.at("value"), "x");
  host.finish();
  EXPECT_EQ(written, std::vector<std::string>{"first"});
  host.finish();
  // The unchanged value wrote nothing but waited for the write before it.
  EXPECT_EQ(written, (std::vector<std::string>{"first", "unchanged"}));
  host.finish();
  EXPECT_TRUE(host.waiting.empty());
  EXPECT_EQ(host.log, (std::vector<std::string>{"storage_set device:pairing", "storage_set device:pairing", "storage_remove device:pairing"}));
}

TEST(KeyValueStore, AFailedWriteIsReportedAndTheChainGoesOn) {
  RecordingHost host;
  KeyValueStore store(host);
  std::vector<std::string> failures;
  store.onWriteFailed = [&](const std::string& key, const std::string& error) { failures.push_back(key + ": " + error); };
  std::string firstError = "unset";
  store.set("a", "1", [&](const std::string& error) { firstError = error; });
  store.set("b", "2");
  host.finish(CommandOutcome::failure("No space left on device (os error 28)"));
  EXPECT_EQ(firstError, "No space left on device (os error 28)");
  EXPECT_EQ(failures, std::vector<std::string>{"a: No space left on device (os error 28)"});
  EXPECT_EQ(store.get("a"), "1") << "memory stays ahead of the disk";
  ASSERT_EQ(host.waiting.size(), 1u);
  EXPECT_EQ(host.waiting.front().args.at("key"), "b");
}

TEST(KeyValueStore, ChangesMadeInsideACallbackOnlyQueue) {
  RecordingHost host;
  KeyValueStore store(host);
  store.set("a", "1", [&](const std::string&) { store.set("c", "3"); });
  store.set("b", "2");
  host.finish();
  ASSERT_EQ(host.waiting.size(), 1u);
  host.finish();
  host.finish();
  EXPECT_EQ(host.log, (std::vector<std::string>{"storage_set a", "storage_set b", "storage_set c"}));
}

TEST(KeyValueStore, ClearRemovesEveryKey) {
  RecordingHost host;
  KeyValueStore store(host);
  store.load({});
  host.finish(CommandOutcome::success(json::object{{"a", "1"}, {"b", "2"}}));
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  host.finish();
  host.finish();
  EXPECT_EQ(host.log, (std::vector<std::string>{"storage_load", "storage_remove a", "storage_remove b"}));
}
