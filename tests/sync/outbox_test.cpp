#include "sync/outbox.h"

#include "events/event_factory.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;
using kuvel::test::MapHost;

namespace {

struct Events {
  SimulatedTime time;
  events::EventFactory factory{{"t", "s", "pos-1"}, 0, time};
  events::Event next() { return factory.create("c1", "CHECK_CLOSED", {}); }
};

std::vector<std::int64_t> seqs(const std::vector<events::Event>& batch) {
  std::vector<std::int64_t> out;
  for (const auto& e : batch) out.push_back(e.envelope().deviceSeq);
  return out;
}

} // namespace

TEST(Outbox, SequenceNumbersMustIncrease) {
  Events made;
  Outbox outbox;
  for (int i = 0; i < 3; ++i) outbox.enqueue(made.next());
  const auto again = events::Event::made(outbox.entries().back().event.envelope());
  try {
    outbox.enqueue(again);
    FAIL() << "a repeated number was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "device_seq must increase (3 after 3)");
  }
  EXPECT_EQ(outbox.pendingCount(), 3u);
}

TEST(Outbox, SendsOnlyToAnUpstreamAndSettlesItsAnswer) {
  Events made;
  Outbox outbox;
  for (int i = 0; i < 5; ++i) outbox.enqueue(made.next());
  EXPECT_TRUE(outbox.nextBatch().empty()) << "no upstream, nothing to send";
  outbox.setUpstream("hub-a");
  EXPECT_EQ(seqs(outbox.nextBatch(2)), (std::vector<std::int64_t>{1, 2}));

  outbox.acknowledge({"hub-a", {{1, 101, false}, {2, 102, false}}, {{3, "INVALID", "bad"}, {4, "SEQ_GAP", "expected 3"}}, 1});
  EXPECT_EQ(outbox.pendingCount(), 4u) << "entry 1 is under the watermark";
  EXPECT_EQ(outbox.entries().front().storeSeq, 102);
  EXPECT_EQ(seqs(outbox.nextBatch()), (std::vector<std::int64_t>{4, 5})) << "3 was refused for good, 4 goes again";

  outbox.setUpstream("hub-b");
  EXPECT_EQ(seqs(outbox.nextBatch()), (std::vector<std::int64_t>{2, 3, 4, 5})) << "what hub-a took goes to hub-b";
  outbox.acknowledge({"hub-b", {{2, 7, true}}, {}, 0});
  outbox.setUpstream(std::nullopt);
  outbox.setUpstream("hub-b");
  EXPECT_EQ(seqs(outbox.nextBatch()), (std::vector<std::int64_t>{2, 3, 4, 5})) << "no upstream in between forgets every acceptance";
}

TEST(Outbox, IsOnDiskBeforeItSaysSoAndSurvivesARestartByteForByte) {
  MapHost host;
  Events made;
  KeyValueStore store(host);
  store.load({});
  host.settle();
  std::string firstJson;
  {
    Outbox outbox(OutboxStorage{store, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"});
    bool written = false;
    auto event = made.next();
    firstJson = event.json();
    outbox.enqueue(std::move(event), [&](const std::string& error) { written = error.empty(); });
    EXPECT_FALSE(written) << "reported before the disk had it";
    host.settle();
    EXPECT_TRUE(written);
    outbox.enqueue(made.next());
    outbox.setUpstream("hub-a");
    outbox.acknowledge({"hub-a", {{1, 55, false}}, {}, 0});
    host.settle();
  }
  EXPECT_EQ(host.disk.at("pos:pos-1:lastDeviceSeq"), "2");
  KeyValueStore restartedStore(host);
  restartedStore.load({});
  host.settle();
  Outbox restarted(OutboxStorage{restartedStore, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"});
  ASSERT_EQ(restarted.pendingCount(), 2u);
  EXPECT_EQ(restarted.entries()[0].event.json(), firstJson);
  EXPECT_EQ(restarted.entries()[0].acceptedBy, "hub-a");
  EXPECT_EQ(restarted.entries()[0].storeSeq, 55);
  restarted.setUpstream("hub-a");
  EXPECT_EQ(seqs(restarted.nextBatch()), (std::vector<std::int64_t>{2})) << "the same upstream keeps what it accepted";

  host.disk["pos:pos-1:outbox"] = "{not json";
  KeyValueStore damagedStore(host);
  damagedStore.load({});
  host.settle();
  EXPECT_EQ(Outbox(OutboxStorage{damagedStore, "pos:pos-1:outbox"}).pendingCount(), 0u);
}

TEST(Outbox, AProcessKilledBetweenItsTwoWritesNeverTakesANumberTwice) {
  MapHost host;
  Events made;
  KeyValueStore store(host);
  store.load({});
  host.settle();
  const OutboxStorage storage{store, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"};
  {
    Outbox outbox(storage);
    outbox.enqueue(made.next());
    host.settle();
    outbox.enqueue(made.next());
    ASSERT_EQ(host.later.size(), 1u) << "one write at a time";
    host.later.front()();
    host.later.clear(); // killed before the second write of event 2
  }
  KeyValueStore restartedStore(host);
  restartedStore.load({});
  host.settle();
  Outbox restarted(OutboxStorage{restartedStore, storage.key, storage.lastDeviceSeqKey});
  EXPECT_EQ(restarted.pendingCount(), 2u) << "the event itself was on disk";
  EXPECT_EQ(restarted.lastDeviceSeq(), 2) << "its number continues from the list, though the number's own key still says 1";
  EXPECT_EQ(host.disk.at("pos:pos-1:lastDeviceSeq"), "1");
}
