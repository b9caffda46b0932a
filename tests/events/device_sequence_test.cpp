#include "events/device_sequence.h"

#include "events/event_factory.h"

#include <gtest/gtest.h>

#include <deque>

using namespace kuvel;
using namespace kuvel::events;

namespace {

// A host whose disk is a map, answering each call later as the core thread would.
struct MapHost final : HostPort {
  std::map<std::string, std::string> disk;
  std::deque<std::function<void()>> later;
  void call(std::string name, boost::json::object args, Done done) override {
    later.push_back([this, name, args, done] {
      if (name == "storage_load") {
        boost::json::object all;
        for (const auto& [k, v] : disk) all[k] = v;
        return done(CommandOutcome::success(all));
      }
      const std::string key(args.at("key").as_string());
      if (name == "storage_set") disk[key] = std::string(args.at("value").as_string());
      if (name == "storage_remove") disk.erase(key);
      done(CommandOutcome::success(nullptr));
    });
  }
  void settle() {
    while (!later.empty()) {
      auto next = std::move(later.front());
      later.pop_front();
      next();
    }
  }
};

} // namespace

TEST(DeviceSequence, NumbersContinueAcrossARestart) {
  MapHost host;
  SimulatedTime time;
  const std::string key = lastDeviceSeqKey("pos", "pos-1");
  EXPECT_EQ(key, "pos:pos-1:lastDeviceSeq");
  {
    KeyValueStore store(host);
    store.load({});
    host.settle();
    EventFactory factory({"t", "s", "pos-1"}, readLastDeviceSeq(store, key), time);
    for (int i = 0; i < 3; ++i) writeLastDeviceSeq(store, key, factory.create("c", "CHECK_CLOSED", {}).envelope().deviceSeq);
    host.settle();
  }
  KeyValueStore restarted(host);
  restarted.load({});
  host.settle();
  EventFactory factory({"t", "s", "pos-1"}, readLastDeviceSeq(restarted, key), time);
  EXPECT_EQ(factory.create("c", "CHECK_CLOSED", {}).envelope().deviceSeq, 4);
}

TEST(DeviceSequence, AnUnreadableValueCountsAsNone) {
  MapHost host;
  for (const char* text : {"", "-3", "12x", "99999999999999999999"}) {
    host.disk["device:d:lastDeviceSeq"] = text;
    KeyValueStore store(host);
    store.load({});
    host.settle();
    EXPECT_EQ(readLastDeviceSeq(store, "device:d:lastDeviceSeq"), 0) << text;
  }
}
