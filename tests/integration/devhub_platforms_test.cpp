// The development hub's delivery platforms: the simulated platform's controls, its orders placed in
// the store order and streamed live to the counters, and the counter's decision on them.
#include "support/devhub_fixture.h"

#include "devhub/demo_catalog.h"
#include "domain/apply_event.h"
#include "events/contract.h"

#include <gtest/gtest.h>

using namespace kuvel;
using kuvel::test::Device;
using kuvel::test::Hub;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// Each test gets a fresh Hub and a POS device registered on it, so every test starts from the
// hub's demo state and talks to it only through that device's signed calls.
struct Platforms : ::testing::Test {
  Hub hub;
  Device pos{hub, "POS"};

  // Serializes the body and signs the call as the POS device. When `status` is given, the HTTP
  // status is written there, so refusal checks can compare both the code and the returned message.
  json::value post(const std::string& path, const json::value& body, int* status = nullptr) { return pos.signedCall("POST", path, json::serialize(body), status); }
  // Reads the platform list and takes its first entry; the tests expect that entry to be the MOCK
  // demo platform, as the first test checks.
  json::value mock() { return pos.signedCall("GET", "/v1/platforms").at("platforms").at(0); }

  // The check as the store order makes it, from the feed.
  domain::Check checkFromFeed(const std::string& checkId) {
    // The check starts empty, so the first matching event is applied against nullptr and each
    // later one against the check built so far.
    std::optional<domain::Check> check;
    // Reads the feed from cursor 0, up to 1000 events, and keeps only this check's events, in feed
    // order.
    const auto feed = pos.signedCall("GET", "/v1/feed?after=0&limit=1000");
    for (const auto& item : feed.at("events").as_array()) {
      if (item.at("event").at("checkId").as_string() != checkId) continue;
      // Folding every event of the check in feed order yields the check as it stands after all of
      // them, which is what the decision tests inspect.
      check = domain::applyEvent(check ? &*check : nullptr, events::carriedEnvelope(item.at("event")));
    }
    // `value()` throws `std::bad_optional_access` when the feed holds no event for `checkId`, so a
    // missing order fails the test instead of yielding an empty check.
    return check.value();
  }
};

} // namespace

TEST_F(Platforms, TheDemoPlatformIsControlledWithinTheLimitsOfEachAction) {
  // The demo platform starts open, before any control is applied.
  auto platform = mock();
  EXPECT_EQ(platform.at("platform"), "MOCK");
  EXPECT_EQ(platform.at("name"), "Demo platform");
  EXPECT_EQ(platform.at("storeOpen"), true);

  int status = 0;
  // Each control call answers with the whole platform list, so the updated state is read from the
  // reply without a second GET.
  platform = post("/v1/platforms/control", {{"action", "CLOSE"}, {"platform", "MOCK"}}, &status).at("platforms").at(0);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(platform.at("storeOpen"), false);
  // BUSY_ON takes both `extraMinutes` and a duration in `minutes`. Here 60 minutes should put
  // `busyUntil` about 3600 seconds after now.
  platform = post("/v1/platforms/control", {{"action", "BUSY_ON"}, {"platform", "MOCK"}, {"extraMinutes", 20}, {"minutes", 60}}).at("platforms").at(0);
  EXPECT_EQ(platform.at("busyExtraMinutes"), 20);
  // The 60-second tolerance covers the gap between the hub stamping `busyUntil` and this clock
  // read.
  EXPECT_NEAR(std::chrono::duration<double>(*parseInstant(platform.at("busyUntil").as_string()) - std::chrono::system_clock::now()).count(), 3600, 60);
  const std::string latte(devhub::demo::latteId);
  // PAUSE_ITEM needs an `itemType` and the catalogue's real product id. The demo latte id is used
  // here because the plain name "latte" is refused further down.
  platform = post("/v1/platforms/control", {{"action", "PAUSE_ITEM"}, {"platform", "MOCK"}, {"itemType", "PRODUCT"}, {"itemId", latte}}).at("platforms").at(0);
  EXPECT_EQ(platform.at("pausedItems").at(0).at("itemId").as_string(), latte);

  // One refused control: the body sent, plus the exact status and message the hub must answer
  // with.
  struct Case {
    json::object body;
    int status;
    const char* message;
  };
  // Cases: `extraMinutes` 4 is below its bound; `minutes` 721 is above its bound; a plain name is
  // not accepted as an item id; DRINK is not an accepted item type; REBOOT is an unknown action;
  // and an unknown platform answers 404 rather than 400.
  const std::vector<Case> refused = {
      {{{"action", "BUSY_ON"}, {"platform", "MOCK"}, {"extraMinutes", 4}}, 400, "Ek süre 5–90 dakika olmalı"},
      {{{"action", "BUSY_ON"}, {"platform", "MOCK"}, {"extraMinutes", 10}, {"minutes", 721}}, 400, "Yoğun mod süresi 5–720 dakika olmalı"},
      {{{"action", "PAUSE_ITEM"}, {"platform", "MOCK"}, {"itemType", "PRODUCT"}, {"itemId", "latte"}}, 400, "Ürün numarası geçersiz"},
      {{{"action", "RESUME_ITEM"}, {"platform", "MOCK"}, {"itemType", "DRINK"}, {"itemId", latte}}, 400, "Ürün türü PRODUCT ya da MODIFIER olmalı"},
      {{{"action", "REBOOT"}, {"platform", "MOCK"}}, 400, "İşlem türü geçersiz"},
      {{{"action", "OPEN"}, {"platform", "YEMEKSEPETI"}}, 404, "Platform bulunamadı: YEMEKSEPETI"},
  };
  // After each refusal the platform must still equal its state after PAUSE_ITEM, so a refused
  // control changes neither closure, busy mode nor paused items. The serialized body names the
  // failing case.
  for (const auto& c : refused) {
    EXPECT_EQ(post("/v1/platforms/control", c.body, &status).at("message"), c.message) << json::serialize(c.body);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(mock(), platform) << "state kept";
  }

  // Resuming the same type and id empties `pausedItems`.
  platform = post("/v1/platforms/control", {{"action", "RESUME_ITEM"}, {"platform", "MOCK"}, {"itemType", "PRODUCT"}, {"itemId", latte}}).at("platforms").at(0);
  EXPECT_TRUE(platform.at("pausedItems").as_array().empty());
  // BUSY_OFF takes no minutes and clears `busyExtraMinutes` to null.
  platform = post("/v1/platforms/control", {{"action", "BUSY_OFF"}, {"platform", "MOCK"}}).at("platforms").at(0);
  EXPECT_TRUE(platform.at("busyExtraMinutes").is_null());
}

TEST_F(Platforms, AnInjectedOrderReachesACountersLiveStreamAndIsAcceptedIntoTheKitchen) {
  // `streamed` gathers every text message from the stream, parsed as JSON; `placed` holds the
  // reply of the dev order route.
  std::vector<json::value> streamed;
  json::value placed;
  // The stream URL is signed like any other call: the device's signer and id, and the current time
  // in Unix milliseconds. `after=0` starts from the beginning of the store order.
  const std::string path = sync::signedPath(pos.signer, pos.id, "/v1/stream?after=0", unixMillis(std::chrono::system_clock::now()));
  // The port is the part of `hub.base` after its last colon. The first handler places the demo
  // order, and the second parses each text message into `streamed`.
  auto socket = hub.client.connect("ws://127.0.0.1:" + hub.base.substr(hub.base.rfind(':') + 1) + path,
                                   {[&] { placed = post("/v1/dev/platform-orders", json::object{}); }, [&](std::string text) { streamed.push_back(json::parse(text)); }, {}});
  // Drives the hub's io loop until five messages have arrived, then closes the socket before
  // asserting, so that no later message can change the count.
  test::runUntil(hub.io, [&] { return streamed.size() >= 5; });
  socket->close();
  // One injected order streams exactly five events, in the order given in the assertion message.
  ASSERT_EQ(streamed.size(), 5u) << "opened, lines, customer, online payment started and captured";
  const std::string checkId(placed.at("checkId").as_string());
  std::optional<domain::Check> check;
  // Every streamed event must belong to the placed check and pass contract validation. The events
  // are then folded the same way `checkFromFeed` folds them, which gives the check a counter sees
  // live.
  for (const auto& item : streamed) {
    ASSERT_EQ(item.at("event").at("checkId").as_string(), checkId);
    EXPECT_TRUE(events::validateEvent(item.at("event")).valid());
    check = domain::applyEvent(check ? &*check : nullptr, events::carriedEnvelope(item.at("event")));
  }
  // The folded check is a platform delivery from MOCK with the same display number the dev route
  // returned. Its total is positive, but nothing is due because the payment was captured on the
  // platform.
  EXPECT_EQ(check->channel, Channel::DELIVERY_PLATFORM);
  EXPECT_EQ(check->externalOrder->platform, "MOCK");
  EXPECT_EQ(check->displayNumber, placed.at("displayNumber").as_int64());
  EXPECT_EQ(check->customer->at("name"), "Burak Yıldız");
  EXPECT_GT(check->totals.totalMinor, 0);
  EXPECT_EQ(check->totals.dueMinor, 0) << "paid on the platform";
  // While the order awaits a decision, the platform counts it as one open order.
  EXPECT_EQ(pos.signedCall("GET", "/v1/platforms").at("platforms").at(0).at("openOrders"), 1);

  int status = 0;
  // Kept so that the identical accept can be sent twice.
  const json::object accept{{"checkId", checkId}, {"decision", {{"accept", true}, {"prepMinutes", 20}}}};
  // A prep time of 0 is below the accepted range, so the decision is refused with 400.
  EXPECT_EQ(post("/v1/delivery/decision", {{"checkId", checkId}, {"decision", {{"accept", true}, {"prepMinutes", 0}}}}, &status).at("message"),
            "Hazırlama süresi 1–240 dakika olmalı");
  EXPECT_EQ(status, 400);
  // The feed still shows no round for the check, so the refusal wrote nothing.
  EXPECT_TRUE(checkFromFeed(checkId).rounds.empty()) << "a refused decision changes nothing";

  // Accepting with 20 prep minutes adds exactly one round and creates kitchen tickets for the
  // lines.
  post("/v1/delivery/decision", accept, &status);
  EXPECT_EQ(status, 200);
  auto accepted = checkFromFeed(checkId);
  ASSERT_EQ(accepted.rounds.size(), 1u);
  EXPECT_FALSE(accepted.tickets.empty()) << "the lines go to their stations";
  // Resending the same accept answers 200 again but adds no second round, so repeating a decision
  // is harmless.
  post("/v1/delivery/decision", accept, &status);
  EXPECT_EQ(status, 200) << "the same decision again is no new round";
  EXPECT_EQ(checkFromFeed(checkId).rounds.size(), 1u);
  // A reject after an accept is a conflict (409) rather than a bad request. Once accepted, the
  // order no longer counts as open on the platform.
  EXPECT_EQ(post("/v1/delivery/decision", {{"checkId", checkId}, {"decision", {{"accept", false}, {"reason", "TOO_BUSY"}}}}, &status).at("message"),
            "Bu sipariş zaten kabul edildi");
  EXPECT_EQ(status, 409);
  EXPECT_EQ(pos.signedCall("GET", "/v1/platforms").at("platforms").at(0).at("openOrders"), 0);
}

TEST_F(Platforms, ARejectedOrderIsRefundedAndVoided) {
  // The dev route can be given its own items: here two of the demo künefe, referenced by catalogue
  // id.
  const std::string checkId(post("/v1/dev/platform-orders", {{"items", {{{"productId", std::string(devhub::demo::kunefeId)}, {"quantity", 2}}}}}).at("checkId").as_string());
  int status = 0;
  // Rejecting with ITEM_UNAVAILABLE answers 200, voids the check and refunds everything paid. The
  // void reason code is PLATFORM_REJECTED_ followed by the reason.
  post("/v1/delivery/decision", {{"checkId", checkId}, {"decision", {{"accept", false}, {"reason", "ITEM_UNAVAILABLE"}}}}, &status);
  EXPECT_EQ(status, 200);
  const auto check = checkFromFeed(checkId);
  EXPECT_EQ(check.status, CheckStatus::VOIDED);
  EXPECT_EQ(check.totals.refundedMinor, check.totals.paidMinor);
  EXPECT_EQ(check.voidReasonCode, "PLATFORM_REJECTED_ITEM_UNAVAILABLE");

  // An unknown product refuses the dev order with 409 and an `error` code, not a `message`, and no
  // check is made.
  EXPECT_EQ(post("/v1/dev/platform-orders", {{"items", {{{"productId", "no-such-product"}}}}}, &status).at("error"), "PRODUCT_NOT_FOUND");
  EXPECT_EQ(status, 409);
  // A well-formed but unknown check id answers 404.
  post("/v1/delivery/decision", {{"checkId", "0192f5a0-0000-7000-8000-00000000dead"}, {"decision", {{"accept", true}, {"prepMinutes", 15}}}}, &status);
  EXPECT_EQ(status, 404);
}
