// A device's live link against the development hub over loopback: catching up through the feed,
// following the live socket, a restart from the replica, and direct sends that recover the
// device sequence the hub expects; a hub that goes silent without closing the socket is given up.
#include "support/devhub_fixture.h"
#include "support/loopback_server.h"
#include "support/map_host.h"
#include "sync/live_link.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>


using namespace kuvel;
using namespace kuvel::sync;
using kuvel::test::Device;
using kuvel::test::Hub;
using kuvel::test::runUntil;

namespace {

// One CHECK_OPENED payload is reused for every event, so events differ only by their check id.
const char* kOpen = R"({"businessDate":"2026-12-12","displayNumber":7,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":3})";

// Fields are built in declaration order: the store and wall clock must come before the requester
// and link that take them.
struct Follower {
  Device& device;
  test::MapHost host;
  KeyValueStore store{host};
  SimulatedTime time;
  SystemClock wall;
  HubRequester requester;
  LiveLink link;

  // A null replica means the link starts with an empty projection and nothing is kept across
  // restarts.
  Follower(Device& d, Replica* replica = nullptr)
      : device(d), requester(d.hub.client, wall, d.id, *Ed25519Signer::fromPkcs8(d.keys.privatePkcs8)),
        link(requester, time, wall, store, {d.hub.base, {"tenant-demo", "store-1", d.id}, replica}) {}
};

boost::json::object openPayload() { return boost::json::parse(kOpen).as_object(); }

// A hub that answers the feed and opens the live socket, then says nothing more: no items and no
// answer to pings, as when its cable is pulled. It swallows what comes until the device hangs up.
struct SilentHub {
  // The loopback server calls serve with the descriptor of each accepted connection.
  test::LoopbackServer server{[this](int fd) { serve(fd); }};

  void serve(int fd) {
    namespace beast = boost::beast;
    using boost::asio::ip::tcp;
    boost::asio::io_context io;
    // The asio socket owns a duplicate of the descriptor, so the raw recv below can keep reading
    // the same connection through the original one.
    tcp::socket socket(io, tcp::v4(), ::dup(fd));
    beast::flat_buffer buffer;
    beast::http::request<beast::http::string_body> request;
    beast::error_code ec;
    beast::http::read(socket, buffer, request, ec);
    if (ec) return;
    if (!beast::websocket::is_upgrade(request)) {
      // Version 11 is HTTP/1.1. Any request that is not an upgrade is taken as the feed and gets
      // an empty page, so catch-up ends at once and the link goes on to the socket.
      beast::http::response<beast::http::string_body> feed{beast::http::status::ok, 11};
      feed.body() = R"({"upstreamId":"silent","events":[]})";
      feed.prepare_payload();
      beast::http::write(socket, feed, ec);
      return;
    }
    beast::websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept(request, ec);
    if (ec) return;
    // Reading raw bytes outside beast means pings are consumed but never answered. The loop ends
    // when the device closes the connection (recv returns 0) or on an error.
    char swallowed[512];
    while (::recv(fd, swallowed, sizeof swallowed, 0) > 0) {
    }
  }
};

} // namespace

TEST(LiveLink, CatchesUpThroughTheFeedThenFollowsTheSocket) {
  Hub hub;
  Device pos(hub, "POS");
  // 501 events wait: one full feed page of 500 is followed at once by the next.
  std::vector<events::Event> batch;
  // The 501 events go up as one batch of 500, then one batch holding the last event (i == 500).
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
  // A cursor of 502 means exactly one more event arrived after the link went live.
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
  // This event is uploaded while no link is running, so the restarted one must fetch it.
  pos.upload({pos.factory->create("c2", "CHECK_OPENED", openPayload())});

  Replica replica(replicaFile);
  Follower restarted(pos, &replica);
  restarted.link.start();
  // Checked right after start, before any network work has run, so c1 can only have come from the
  // replica file.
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
  // Each upload advances the hub's sequence for this device, leaving it at 56, while the new
  // follower's fresh store knows nothing of it.
  for (int i = 0; i < 56; ++i) kds.upload({kds.closeCheck()}); // the hub now expects 57
  Follower kitchen(kds);                                        // its own counter starts at 0
  std::optional<LiveLink::SendResult> result;
  kitchen.link.send("check-1", "KITCHEN_TICKET_STARTED", {{"ticketId", "t1"}}, [&](LiveLink::SendResult r) { result = r; });
  runUntil(hub.io, [&] { return result.has_value(); });
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok) << result->message;
  EXPECT_EQ(hub.store.device(kds.id)->lastDeviceSeq, 57);
  // Settling the host writes the recovered sequence to its disk map under the device's key.
  kitchen.host.settle();
  EXPECT_EQ(kitchen.host.disk.at("device:" + kds.id + ":lastDeviceSeq"), "57");

  result.reset();
  // The same event with a number where text is required is refused, and the hub's message is
  // passed back unchanged.
  kitchen.link.send("check-1", "KITCHEN_TICKET_STARTED", {{"ticketId", 5}}, [&](LiveLink::SendResult r) { result = r; });
  runUntil(hub.io, [&] { return result.has_value(); });
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->message, "payload.ticketId: must be text");
}

// Uses a loopback server that never answers pings instead of the development hub. Each step runs 2
// ms of real network time and 250 ms of simulated time, so 400 steps cover at most 100 simulated
// seconds.
TEST(LiveLink, AHubThatFallsSilentIsGivenUpWithinFifteenSeconds) {
  SilentHub silent;
  boost::asio::io_context io;
  HttpClient http(io);
  SystemClock wall;
  SimulatedTime time;
  test::MapHost host;
  KeyValueStore store(host);
  const auto keys = generateEd25519();
  HubRequester requester(http, wall, "pos-1", *Ed25519Signer::fromPkcs8(keys.privatePkcs8));
  LiveLink link(requester, time, wall, store, {"http://127.0.0.1:" + std::to_string(silent.server.port()), {"tenant-demo", "store-1", "pos-1"}});
  link.start();
  auto runFor = [&](auto condition) {
    for (int step = 0; step < 400 && !condition(); ++step) {
      io.run_for(std::chrono::milliseconds(2));
      time.advance(std::chrono::milliseconds(250));
    }
    return condition();
  };
  ASSERT_TRUE(runFor([&] { return link.status() == LiveLink::Status::LIVE; }));
  const auto live = time.now();
  ASSERT_TRUE(runFor([&] { return link.status() != LiveLink::Status::LIVE; }));
  EXPECT_EQ(link.status(), LiveLink::Status::OFFLINE);
  // Steps are 250 ms apart, so the bound is checked to within a step.
  EXPECT_LE(time.now() - live, std::chrono::seconds(16));
  EXPECT_GE(time.now() - live, std::chrono::seconds(10)) << "a few quiet seconds are not a lost hub";
  link.stop();
}

// 240 steps of 250 ms make 60 simulated seconds, and the status is checked after every step, not
// only at the end.
TEST(LiveLink, AHubThatAnswersPingsStaysLiveThroughAQuietMinute) {
  Hub hub;
  Device waiter(hub, "WAITER_HANDHELD");
  Follower follower(waiter);
  follower.link.start();
  runUntil(hub.io, [&] { return follower.link.status() == LiveLink::Status::LIVE; });
  for (int step = 0; step < 240; ++step) {
    hub.io.run_for(std::chrono::milliseconds(2));
    follower.time.advance(std::chrono::milliseconds(250));
    ASSERT_EQ(follower.link.status(), LiveLink::Status::LIVE) << "after " << step * 250 << " ms";
  }
  follower.link.stop();
}
