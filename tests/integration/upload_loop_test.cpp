// A device's upload loop against the development hub over loopback: learning the upstream,
// sending what waits in the outbox, and the connectivity mode following the heartbeat.
#include "support/devhub_fixture.h"
#include "support/map_host.h"
#include "sync/upload_loop.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;
using kuvel::test::Device;
using kuvel::test::Hub;
using kuvel::test::runUntil;

namespace {

// The device's sync parts: its outbox and log in a key-value store, its signed requester, and an
// upload loop on simulated time (the network itself is real).
struct Uploader {
  // The outbox is given no sequence key. The loop takes the simulated time both as its scheduler
  // and as its clock, while the requester signs with the wall clock.
  Device& device;
  test::MapHost host;
  KeyValueStore store{host};
  Outbox outbox{OutboxStorage{store, "pos:outbox"}};
  DeviceLog log{store, "pos:logs"};
  SimulatedTime time;
  SystemClock wall; // signatures carry real time: the hub checks it against its own
  HubRequester requester;
  UploadLoop loop;

  std::vector<boost::json::array> availabilities;

  Uploader(Device& d, const std::string& hubUrl)
      : device(d), requester(d.hub.client, wall, d.id, *Ed25519Signer::fromPkcs8(d.keys.privatePkcs8)),
        loop(requester, time, time, outbox, &log, {hubUrl, {}, {}, nullptr, {}, [this](const boost::json::array& e) { availabilities.push_back(e); }}) {}

  // Runs one upload cycle to its end, then settles the host so the storage writes the cycle made
  // reach the disk map.
  void cycle() {
    bool done = false;
    loop.kick([&] { done = true; });
    runUntil(device.hub.io, [&] { return done; });
    host.settle();
  }
};

} // namespace

// One cycle does everything: it learns the upstream, sends three events and one log entry, and
// empties both the outbox and the log.
TEST(UploadLoop, TheFirstCycleLearnsTheUpstreamAndSendsWhatWaits) {
  Hub hub;
  Device pos(hub, "POS");
  Uploader uploader(pos, hub.base);
  for (int i = 0; i < 3; ++i) uploader.outbox.enqueue(pos.closeCheck());
  uploader.log.add(LogLevel::Warn, "yazıcı yanıt vermiyor", std::nullopt, std::chrono::system_clock::now());

  uploader.cycle();
  EXPECT_EQ(uploader.outbox.upstream(), hub.store.upstreamId());
  EXPECT_EQ(hub.store.lastStoreSeq(), 3) << "the events went out in the same cycle";
  EXPECT_EQ(uploader.outbox.pendingCount(), 0u) << "the development hub is its own cloud: the watermark passed them";
  EXPECT_EQ(hub.store.logCount(), 1);
  EXPECT_EQ(uploader.log.size(), 0u);
  EXPECT_EQ(uploader.loop.mode(), Mode::NORMAL);
}

TEST(UploadLoop, ABatchWithNothingAcceptedEndsTheCycleAndWaits) {
  Hub hub;
  Device pos(hub, "POS");
  Uploader uploader(pos, hub.base);
  // The event made here takes device sequence 1 but is never enqueued, so the hub refuses 2 to 4
  // as out of order.
  pos.closeCheck(); // number 1 is lost: the hub wants it first
  for (int i = 0; i < 3; ++i) uploader.outbox.enqueue(pos.closeCheck());
  uploader.cycle();
  EXPECT_EQ(hub.store.lastStoreSeq(), 0);
  EXPECT_EQ(uploader.outbox.nextBatch().size(), 3u) << "sequence refusals go out again";
  EXPECT_EQ(uploader.time.pendingTimers(), 0u) << "the loop was never started, so nothing is scheduled";
}

TEST(UploadLoop, ThreeFailedHeartbeatsMakeItStandaloneAndTwoGoodOnesBringItBack) {
  Hub hub;
  Device pos(hub, "POS");
  // A hub address where nothing listens: take a port, then close the server on it.
  std::string deadUrl;
  {
    Hub gone;
    deadUrl = gone.base;
  }
  Uploader away(pos, deadUrl);
  std::vector<Mode> changes;
  away.loop.onModeChange([&](Mode m) { changes.push_back(m); });
  away.cycle();
  away.cycle();
  EXPECT_EQ(away.loop.mode(), Mode::NORMAL);
  away.cycle();
  EXPECT_EQ(away.loop.mode(), Mode::STANDALONE);

  // The answer starts holding a value, so it can only be empty if the callback ran during the call
  // and passed nullopt.
  std::optional<HubAnswer> answer{HubAnswer{}};
  away.loop.request("GET", "/v1/role", "", [&](std::optional<HubAnswer> a) { answer = a; });
  EXPECT_FALSE(answer) << "no hub request without a hub upstream";

  // A separate loop on the same device. Its mode changes are not reported to the callback
  // registered on the first loop, so changes still holds only STANDALONE.
  Uploader back(pos, hub.base);
  EXPECT_EQ(changes, std::vector<Mode>{Mode::STANDALONE});
  back.cycle();
  EXPECT_EQ(back.loop.mode(), Mode::NORMAL);
}

TEST(UploadLoop, RunsEveryTwoSecondsOnItsScheduler) {
  Hub hub;
  Device pos(hub, "POS");
  Uploader uploader(pos, hub.base);
  uploader.loop.start();
  // Waiting for exactly one pending timer means the first cycle finished and the next run is
  // scheduled.
  runUntil(hub.io, [&] { return uploader.time.pendingTimers() == 1; });
  uploader.outbox.enqueue(pos.closeCheck());
  // At 1999 ms the timer has not fired; the extra millisecond reaches 2000 and starts a cycle that
  // uploads the enqueued event.
  uploader.time.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(hub.store.lastStoreSeq(), 0);
  uploader.time.advance(std::chrono::milliseconds(1));
  runUntil(hub.io, [&] { return hub.store.lastStoreSeq() == 1; });
  EXPECT_EQ(hub.store.lastStoreSeq(), 1);

  std::optional<std::int64_t> number;
  uploader.loop.orderNumber("2026-12-12", [&](std::optional<std::int64_t> n) { number = n; });
  runUntil(hub.io, [&] { return number.has_value(); });
  EXPECT_EQ(number, 1);
  uploader.loop.stop();
}

TEST(UploadLoop, AvailabilityChangesReachEveryDeviceOnce) {
  Hub hub;
  Device pos(hub, "POS");
  Device kiosk(hub, "KIOSK");
  Uploader counter(pos, hub.base);
  Uploader selfOrder(kiosk, hub.base);
  counter.cycle();
  selfOrder.cycle();
  // The first cycle hands on one empty array, which means no item is marked.
  EXPECT_EQ(selfOrder.availabilities, std::vector<boost::json::array>{boost::json::array{}}) << "the first answer, empty";

  std::optional<bool> taken;
  counter.loop.setAvailability({{"itemType", "PRODUCT"}, {"itemId", "p_pie"}, {"available", false}}, [&](bool ok) { taken = ok; });
  runUntil(hub.io, [&] { return taken.has_value(); });
  EXPECT_EQ(taken, true);
  selfOrder.cycle();
  ASSERT_EQ(selfOrder.availabilities.size(), 2u);
  EXPECT_EQ(selfOrder.availabilities[1].at(0).at("itemId"), "p_pie");
  EXPECT_EQ(selfOrder.availabilities[1].at(0).at("status"), "SOLD_OUT");
  selfOrder.cycle();
  // A third cycle with no change since the last one hands on nothing, so the count stays at two.
  EXPECT_EQ(selfOrder.availabilities.size(), 2u) << "up to date: nothing new is handed on";
}
