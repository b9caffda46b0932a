// Three devices selling against the development hub through everything the network can do to
// them: live items reordered and sent twice, sockets dropped, the hub restarted, its store order
// renewed, and a standby hub taking over. In the end each device holds the same checks as the
// others, equal to the hub's store order applied from the start.
#include "domain/check_json.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"
#include "sync/live_link.h"
#include "sync/upload_loop.h"

#include <gtest/gtest.h>

#include <map>

using namespace kuvel;
using namespace kuvel::sync;

namespace {

const char* kOpen = R"({"businessDate":"2026-12-13","displayNumber":7,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":1})";

// A device's sync parts, all following one address book. Timers run on simulated time; requests
// are signed with real time, which the hub checks against its own clock.
struct Member {
  test::Device& device;
  test::MapHost host;
  KeyValueStore store{host};
  Outbox outbox{OutboxStorage{store, "pos:outbox", "pos:" + device.id + ":lastDeviceSeq"}};
  SystemClock wall;
  HubRequester requester;
  HubAddressBook book;
  UploadLoop loop;
  LiveLink link;
  events::EventFactory factory;

  Member(test::Device& d, const std::string& primary, SimulatedTime& time)
      : device(d), requester(d.hub.client, wall, d.id, *Ed25519Signer::fromPkcs8(d.keys.privatePkcs8)), book(d.hub.client, time, store, primary),
        loop(requester, time, wall, outbox, nullptr, withBook(UploadLoop::Options{primary}, book)),
        link(requester, time, wall, store, withBook(LiveLink::Options{primary, {"tenant-demo", "store-1", d.id}}, book)),
        factory({"tenant-demo", "store-1", d.id}, 0, wall) {}

  template <class Options> static Options withBook(Options options, HubAddressBook& book) {
    options.addressBook = &book;
    return options;
  }

  void start() {
    book.start();
    loop.start();
    link.start();
  }
  void stop() {
    link.stop();
    loop.stop();
    book.stop();
  }

  void open(const std::string& checkId) { outbox.enqueue(factory.create(checkId, "CHECK_OPENED", boost::json::parse(kOpen).as_object())); }
  void close(const std::string& checkId) { outbox.enqueue(factory.create(checkId, "CHECK_CLOSED", {})); }

  // What the device shows: every check as text, and the refusals by store position.
  std::map<std::string, std::string> checks() {
    std::map<std::string, std::string> texts;
    for (const auto& [id, check] : link.projection().all()) texts[id] = domain::checkToText(check);
    return texts;
  }
};

std::vector<FeedItem> storeOrder(devhub::HubStore& store) {
  std::vector<FeedItem> items;
  for (const auto& stored : store.eventsAfter(0, 1'000'000)) items.push_back({stored.storeSeq, events::Event::received(stored.json), std::nullopt});
  return items;
}

} // namespace

TEST(Convergence, ThreeDevicesEndWithTheHubsOrderWhateverTheNetworkDid) {
  test::Hub hub;
  test::Device counter(hub, "POS"), waiter(hub, "WAITER_HANDHELD"), kiosk(hub, "KIOSK");
  hub.server.close(); // it enrolled the devices; the store is served by the two below

  SimulatedTime time;
  std::optional<devhub::HubServer> primary, standby;
  primary.emplace(hub.io, hub.store, hub.clock, devhub::HubSettings{});
  const auto primaryPort = primary->listen("127.0.0.1", 0);
  standby.emplace(hub.io, hub.store, hub.clock, devhub::HubSettings{});
  const std::string primaryUrl = "http://127.0.0.1:" + std::to_string(primaryPort);
  const std::string standbyUrl = "http://127.0.0.1:" + std::to_string(standby->listen("127.0.0.1", 0));
  auto setUpPrimary = [&] {
    primary->faults().standbyUrls = {standbyUrl};
    primary->faults().reorderStream = true;
    primary->faults().duplicateStream = true;
  };
  setUpPrimary();
  standby->faults().active = false;

  std::vector<std::unique_ptr<Member>> members;
  for (auto* device : {&counter, &waiter, &kiosk}) members.push_back(std::make_unique<Member>(*device, primaryUrl, time));
  auto pump = [&](auto done, int steps = 6000) {
    for (int step = 0; step < steps && !done(); ++step) {
      hub.io.run_for(std::chrono::milliseconds(1));
      for (auto& m : members) m->host.settle();
      time.advance(std::chrono::milliseconds(50));
    }
    return done();
  };
  auto allLive = [&] {
    for (auto& m : members)
      if (m->link.status() != LiveLink::Status::LIVE) return false;
    return true;
  };
  auto sell = [&](const std::string& round) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::string own = round + "-" + std::to_string(i);
      members[i]->open(own);
      members[i]->open(own + "-b");
      members[i]->close(own);
      // Each device also closes a check of its neighbour: which close wins is the hub's order.
      members[i]->close(round + "-" + std::to_string((i + 1) % members.size()) + "-b");
      members[i]->loop.kick();
    }
  };

  for (auto& m : members) m->start();
  ASSERT_TRUE(pump(allLive));

  sell("a");
  pump([&] { return hub.store.lastStoreSeq() >= 12; });
  primary->dropStreams();
  sell("b");
  pump([&] { return hub.store.lastStoreSeq() >= 24 && allLive(); });

  // The hub process restarts: everything open is cut, and sales go on meanwhile.
  primary.reset();
  sell("c");
  pump([] { return false; }, 300); // 15 s in which the devices' retries fail
  primary.emplace(hub.io, hub.store, hub.clock, devhub::HubSettings{});
  primary->listen("127.0.0.1", primaryPort);
  setUpPrimary();
  ASSERT_TRUE(pump([&] { return hub.store.lastStoreSeq() >= 36 && allLive(); }));

  // The hub rebuilt its order: every device reads the feed from the start again.
  hub.store.renewUpstreamId();
  sell("d");
  ASSERT_TRUE(pump([&] { return hub.store.lastStoreSeq() >= 48 && allLive(); }));

  // The standby takes over; the primary now refuses what devices send it.
  primary->faults().active = false;
  primary->faults().refuseStatus = 503;
  standby->faults() = primary->faults();
  standby->faults().active = true;
  standby->faults().refuseStatus = 0;
  sell("e");
  ASSERT_TRUE(pump([&] {
    for (auto& m : members)
      if (!m->link.onStandbyHub() || m->link.hubUrl() != standbyUrl) return false;
    return hub.store.lastStoreSeq() >= 60 && allLive();
  }));

  // The faults stop; every device settles on the store's whole order.
  for (auto* server : {&*primary, &*standby}) {
    server->faults().reorderStream = server->faults().duplicateStream = false;
    server->flushStream();
  }
  const auto settled = [&] {
    for (auto& m : members) {
      if (m->outbox.pendingCount() != 0 || m->link.projection().cursor() != hub.store.lastStoreSeq() || !m->link.projection().gaps().empty()) return false;
    }
    return true;
  };
  ASSERT_TRUE(pump(settled)) << "every device has the hub's whole order and nothing left to send";

  EXPECT_EQ(hub.store.lastStoreSeq(), 60) << "each event once: 5 rounds of 4 events by 3 devices";
  Projection reference;
  reference.receive(storeOrder(hub.store));
  std::map<std::string, std::string> expected;
  for (const auto& [id, check] : reference.all()) expected[id] = domain::checkToText(check);
  EXPECT_FALSE(reference.errors().empty()) << "some neighbours' closes came second and were refused";
  for (auto& m : members) {
    EXPECT_EQ(m->checks(), expected) << m->device.id;
    EXPECT_EQ(m->link.projection().errors(), reference.errors()) << m->device.id;
    EXPECT_EQ(m->link.hubId(), hub.store.upstreamId());
  }
  for (auto& m : members) m->stop();
}
