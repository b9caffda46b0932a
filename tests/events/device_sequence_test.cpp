/*
 * Tests that device sequence numbers survive a restart. The last number used is saved in a
 * KeyValueStore under a per-device key and read back to seed a new EventFactory. MapHost keeps its
 * disk map across store instances, and settle is called after each load and after writes, before
 * anything is read.
 */
#include "events/device_sequence.h"

#include "events/event_factory.h"

#include "support/map_host.h"

#include <gtest/gtest.h>


using namespace kuvel;
using namespace kuvel::events;

using kuvel::test::MapHost;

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
    // Each event's number is written back as it is made, so after three events the stored value is
    // 3.
    for (int i = 0; i < 3; ++i) writeLastDeviceSeq(store, key, factory.create("c", "CHECK_CLOSED", {}).envelope().deviceSeq);
    host.settle();
  }
  // A new store on the same host reads what the first one wrote, so numbering continues at 4.
  KeyValueStore restarted(host);
  restarted.load({});
  host.settle();
  EventFactory factory({"t", "s", "pos-1"}, readLastDeviceSeq(restarted, key), time);
  EXPECT_EQ(factory.create("c", "CHECK_CLOSED", {}).envelope().deviceSeq, 4);
}

TEST(DeviceSequence, AnUnreadableValueCountsAsNone) {
  MapHost host;
  // Empty text, a negative value, trailing letters and a value too large for the integer type all
  // read as 0.
  for (const char* text : {"", "-3", "12x", "99999999999999999999"}) {
    host.disk["device:d:lastDeviceSeq"] = text;
    KeyValueStore store(host);
    store.load({});
    host.settle();
    EXPECT_EQ(readLastDeviceSeq(store, "device:d:lastDeviceSeq"), 0) << text;
  }
}
