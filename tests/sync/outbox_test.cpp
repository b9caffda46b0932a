/*
 * Exercises the Outbox, the queue of events waiting for an upstream hub. The tests cover the order
 * of device sequence numbers, batches sent only once an upstream is set, acknowledgements with
 * acceptances, refusals and a watermark, storage in a KeyValueStore as one record per entry, and
 * taking over an older single-list layout. Events makes CHECK_CLOSED events numbered from 1.
 * Writes reach MapHost's disk map only when host.settle() runs, so tests settle before reading the
 * disk or building a restarted store.
 */
#include "sync/outbox.h"

#include "events/event_factory.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;
using kuvel::test::MapHost;

namespace {

// Each next() takes the factory's next device sequence number.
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
  // Rebuilds an event from the last entry's envelope, so it carries number 3 again.
  const auto again = events::Event::made(outbox.entries().back().event.envelope());
  try {
    outbox.enqueue(again);
    FAIL() << "a repeated number was taken";
  } catch (const std::invalid_argument& e) {
    // The message names the offered number and the last one taken.
    EXPECT_STREQ(e.what(), "device_seq must increase (3 after 3)");
  }
  // The refused event leaves the queue as it was.
  EXPECT_EQ(outbox.pendingCount(), 3u);
}

TEST(Outbox, SendsOnlyToAnUpstreamAndSettlesItsAnswer) {
  Events made;
  Outbox outbox;
  for (int i = 0; i < 5; ++i) outbox.enqueue(made.next());
  // With no upstream set, nothing is handed out to send.
  EXPECT_TRUE(outbox.nextBatch().empty()) << "no upstream, nothing to send";
  outbox.setUpstream("hub-a");
  // The batch takes the oldest entries, up to the limit of two.
  EXPECT_EQ(seqs(outbox.nextBatch(2)), (std::vector<std::int64_t>{1, 2}));

  // The acknowledgement lists the upstream, accepted entries as sequence and store number, refused
  // entries as sequence, code and message, and a watermark of 1. Entry 1 is dropped, 2 keeps store
  // number 102, 3 is refused, and 4 is marked for resending.
  outbox.acknowledge({"hub-a", {{1, 101, false}, {2, 102, false}}, {{3, "INVALID", "bad"}, {4, "SEQ_GAP", "expected 3"}}, 1});
  EXPECT_EQ(outbox.pendingCount(), 4u) << "entry 1 is under the watermark";
  EXPECT_EQ(outbox.entries().front().storeSeq, 102);
  // Entry 2, accepted by hub-a, is not sent again; 5 goes out for the first time.
  EXPECT_EQ(seqs(outbox.nextBatch()), (std::vector<std::int64_t>{4, 5})) << "3 was refused for good, 4 goes again";

  outbox.setUpstream("hub-b");
  // The switch resends even 2 and 3, so acceptances and refusals hold only for the upstream that
  // gave them.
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
    // Entries are stored under the prefix, and the last number under the second key.
    Outbox outbox(OutboxStorage{store, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"});
    bool written = false;
    auto event = made.next();
    firstJson = event.json();
    // The callback reports an empty error once the write is on disk.
    outbox.enqueue(std::move(event), [&](const std::string& error) { written = error.empty(); });
    EXPECT_FALSE(written) << "reported before the disk had it";
    host.settle();
    EXPECT_TRUE(written);
    outbox.enqueue(made.next());
    outbox.setUpstream("hub-a");
    // The acceptance is stored with its entry.
    outbox.acknowledge({"hub-a", {{1, 55, false}}, {}, 0});
    host.settle();
  }
  // The number key holds the last device sequence number taken, 2.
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
  // Entry 1 stays accepted by hub-a after the restart, so only 2 is sent.
  EXPECT_EQ(seqs(restarted.nextBatch()), (std::vector<std::int64_t>{2})) << "the same upstream keeps what it accepted";

  // Entry records live at prefix:sequence; this one is made unreadable.
  host.disk["pos:pos-1:outbox:1"] = "{not json";
  KeyValueStore damagedStore(host);
  damagedStore.load({});
  host.settle();
  // This storage has no number key.
  Outbox damaged(OutboxStorage{damagedStore, "pos:pos-1:outbox"});
  ASSERT_EQ(damaged.pendingCount(), 1u) << "a damaged record costs only its own entry";
  EXPECT_EQ(damaged.entries()[0].event.envelope().deviceSeq, 2);
}

// However long the store has been without its hub, taking an event writes that event's record and
// the number, not the list.
TEST(Outbox, EachWriteStaysSmallHoweverLongTheList) {
  MapHost host;
  Events made;
  KeyValueStore store(host);
  store.load({});
  host.settle();
  Outbox outbox(OutboxStorage{store, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"});
  outbox.enqueue(made.next());
  host.settle();
  // The size of the write for the first event, used as the baseline.
  const auto first = host.lastWriteBytes;
  for (int i = 0; i < 2000; ++i) outbox.enqueue(made.next());
  host.settle();
  outbox.enqueue(made.next());
  host.settle();
  // Within 64 bytes of the first write, so the write size does not grow with the 2001 entries
  // before it.
  EXPECT_LT(host.lastWriteBytes, first + 64) << "the 2002nd event wrote as much as the first";
  EXPECT_EQ(host.disk.count("pos:pos-1:outbox:2002"), 1u);
  EXPECT_EQ(host.disk.at("pos:pos-1:lastDeviceSeq"), "2002");
}

// A device updated from the version that kept the whole list under one key.
TEST(Outbox, TheOlderSingleListIsTakenOverAsOneRecordPerEntry) {
  MapHost host;
  Events made;
  const auto one = made.next(), two = made.next();
  // The older layout keeps all entries as one JSON array, each with event, acceptedBy and
  // storeSeq.
  host.disk["pos:pos-1:outbox"] = R"([{"event":)" + one.json() + R"(,"acceptedBy":"hub-a","storeSeq":9},{"event":)" + two.json() +
                                  R"(,"acceptedBy":null,"storeSeq":null}])";
  host.disk["pos:pos-1:lastDeviceSeq"] = "1"; // the number lagged behind the list
  KeyValueStore store(host);
  store.load({});
  host.settle();
  {
    Outbox outbox(OutboxStorage{store, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"});
    EXPECT_EQ(outbox.pendingCount(), 2u);
    // The list reaches 2 while the stored number says 1, so the larger one wins.
    EXPECT_EQ(outbox.lastDeviceSeq(), 2) << "numbers continue from the larger of the list and the stored number";
    host.settle();
  }
  // Once settled, the records replace the single list key.
  EXPECT_EQ(host.disk.count("pos:pos-1:outbox"), 0u) << "the list is gone";
  KeyValueStore restartedStore(host);
  restartedStore.load({});
  host.settle();
  Outbox restarted(OutboxStorage{restartedStore, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"});
  ASSERT_EQ(restarted.pendingCount(), 2u);
  EXPECT_EQ(restarted.entries()[0].event.json(), one.json());
  EXPECT_EQ(restarted.entries()[0].acceptedBy, "hub-a");
  EXPECT_EQ(restarted.entries()[0].storeSeq, 9);
  EXPECT_EQ(restarted.entries()[1].event.json(), two.json());
  restarted.setUpstream("hub-a");
  // The watermark of 2 removes both entries.
  restarted.acknowledge({"hub-a", {{2, 10, false}}, {}, 2});
  host.settle();
  EXPECT_EQ(restarted.pendingCount(), 0u);
  // No record or list key under the prefix is left on disk.
  for (const auto& [key, value] : host.disk) EXPECT_FALSE(key.starts_with("pos:pos-1:outbox")) << key << " outlived the watermark";
}
