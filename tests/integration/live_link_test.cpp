// A device's live link against the development hub over loopback: catching up through the feed,
// following the live socket, a restart from the replica, and direct sends that recover the
// device sequence the hub expects.
#include "support/devhub_fixture.h"
#include "support/map_host.h"
#include "sync/live_link.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;
using kuvel::test::Device;
using kuvel::test::Hub;
using kuvel::test::runUntil;

namespace {

const char* kOpen = R"({"businessDate":"2026-12-12","displayNumber":7,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":3})";

struct Follower {
  Device& device;
  test::MapHost host;
  KeyValueStore store{host};
  SimulatedTime time;
  SystemClock wall;
  HubRequester requester;
  LiveLink link;

  Follower(Device& d, Replica* replica = nullptr)
      : device(d), requester(d.hub.client, wall, d.id, *Ed25519Signer::fromPkcs8(d.keys.privatePkcs8)),
        link(requester, time, wall, store, {d.hub.base, {"tenant-demo", "store-1", d.id}, replica}) {}
};

boost::json::object openPayload() { return boost::json::parse(kOpen).as_object(); }

} // namespace

TEST(LiveLink, CatchesUpThroughTheFeedThenFollowsTheSocket) {
  Hub hub;
  Device pos(hub, "POS");
  // 501 events wait: one full feed page of 500 is followed at once by the next.
  std::vector<events::Event> batch;
  for (int i = 0; i < 501; ++i) {
    batch.push_back(pos.factory->create("c" + std::to_string(i), "CHECK_OPENED", openPayload()));
    if (batch.size() == 500 || i == 500) {
      pos.upload(batch);
      batch.clear();
    }
  }
  Device waiter(hub, "WAITER_HANDHELD");
  Follower follower(waiter);
  follower.link.start();
  runUntil(hub.io, [&] { return follower.link.status() == LiveLink::Status::LIVE; });
  EXPECT_EQ(follower.link.projection().cursor(), 501);
  EXPECT_EQ(follower.link.projection().all().size(), 501u);
  EXPECT_EQ(follower.link.hubId(), hub.store.upstreamId());

  pos.upload({pos.factory->create("c-live", "CHECK_OPENED", openPayload())});
  runUntil(hub.io, [&] { return follower.link.projection().cursor() == 502; });
  EXPECT_NE(follower.link.projection().get("c-live"), nullptr) << "the new event came over the socket";
  follower.link.stop();
}

TEST(LiveLink, ARestartedCounterShowsItsChecksFromTheReplicaAndFetchesOnlyWhatItMissed) {
  Hub hub;
  Device pos(hub, "POS");
  pos.upload({pos.factory->create("c1", "CHECK_OPENED", openPayload())});
  const auto replicaFile = hub.folder / "replica";
  {
    Replica replica(replicaFile);
    Follower counter(pos, &replica);
    counter.link.start();
    runUntil(hub.io, [&] { return counter.link.status() == LiveLink::Status::LIVE; });
    counter.time.advance(std::chrono::milliseconds(300)); // the replica is written 300 ms after the change
    counter.link.stop();
  }
  pos.upload({pos.factory->create("c2", "CHECK_OPENED", openPayload())});

  Replica replica(replicaFile);
  Follower restarted(pos, &replica);
  restarted.link.start();
  EXPECT_NE(restarted.link.projection().get("c1"), nullptr) << "shown before the hub answered";
  EXPECT_EQ(restarted.link.projection().cursor(), 1);
  runUntil(hub.io, [&] { return restarted.link.projection().cursor() == 2; });
  EXPECT_NE(restarted.link.projection().get("c2"), nullptr);
  EXPECT_TRUE(restarted.link.projection().errors().empty()) << "c1 was not applied a second time";
  restarted.link.stop();
}

TEST(LiveLink, ADirectSendRecoversTheSequenceTheHubExpects) {
  Hub hub;
  Device kds(hub, "KDS");
  for (int i = 0; i < 56; ++i) kds.upload({kds.closeCheck()}); // the hub now expects 57
  Follower kitchen(kds);                                        // its own counter starts at 0
  std::optional<LiveLink::SendResult> result;
  kitchen.link.send("check-1", "KITCHEN_TICKET_STARTED", {{"ticketId", "t1"}}, [&](LiveLink::SendResult r) { result = r; });
  runUntil(hub.io, [&] { return result.has_value(); });
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok) << result->message;
  EXPECT_EQ(hub.store.device(kds.id)->lastDeviceSeq, 57);
  kitchen.host.settle();
  EXPECT_EQ(kitchen.host.disk.at("device:" + kds.id + ":lastDeviceSeq"), "57");

  result.reset();
  kitchen.link.send("check-1", "KITCHEN_TICKET_STARTED", {{"ticketId", 5}}, [&](LiveLink::SendResult r) { result = r; });
  runUntil(hub.io, [&] { return result.has_value(); });
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->message, "payload.ticketId: must be text");
}
