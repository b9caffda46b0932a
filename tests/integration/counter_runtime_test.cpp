// A counter runtime against the development hub over loopback: the demo cashier signs in with her
// PIN, sells and takes cash, and the hub has the check closed; delivery actions that follow each
// other on one check each see what the one before did, before the hub has sent it back; an item
// sent on one counter reaches another at once, not at the next upload cycle; a kiosk's cash slip
// made while the hub was away sells once across two counters.
#include "base/ids.h"
#include "base/instant.h"
#include "catalog/fallback_catalog.h"
#include "devhub/demo_catalog.h"
#include "domain/cash_qr.h"
#include "fiscal/bridge_exchange.h"
#include "runtime/pos_runtime.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kuvel;
using namespace kuvel::runtime;

namespace {

const std::string kStore = "0192f5a0-0000-7000-8000-000000000001"; // the development hub's store

struct Counter {
  test::Hub& hub;
  SimulatedTime& time; // starts at the wall clock: the hub checks request times against its own
  test::Device device{hub, "POS"};
  test::MapHost host;
  KeyValueStore store{host};
  std::unique_ptr<SaleRuntime> runtime;
  std::vector<std::string> changed; // the check ids the runtime told its screens about

  Counter(test::Hub& h, SimulatedTime& t) : hub(h), time(t) {
    store.load([] {});
    host.settle();
    const DeviceSettings settings{hub.base, "tenant-demo", kStore, device.id, base64UrlEncode(device.keys.privatePkcs8),
                                  "c2VjcmV0LXFyLWtleS1vZi10aGUtc3RvcmUtMzJi"};
    runtime = createPosRuntime({hub.client, host, time, time, store, std::nullopt, std::nullopt, fiscal::directHttp(hub.client)}, settings,
                               std::nullopt);
    SaleRuntimeEvents events;
    events.checksChanged = [this](const std::vector<std::string>& ids) { changed.insert(changed.end(), ids.begin(), ids.end()); };
    runtime->start(std::move(events));
  }

  template <class Done> bool pump(Done done) {
    return test::pumpUntil(hub.io, time, [&] { host.settle(); }, done);
  }

  // Ready to sell: the hub is upstream, its menu and staff list have arrived.
  bool ready() {
    return pump([&] {
      const auto catalog = runtime->catalog();
      return runtime->linkStatus().at("mode") == "NORMAL" && runtime->liveLink()->status() == sync::LiveLink::Status::LIVE && catalog &&
             catalog->product(devhub::demo::menemenId) && runtime->staff().enabled();
    });
  }

  bool opened(domain::OpenCheckRequest request) {
    std::optional<domain::SessionResult> result;
    runtime->session().openCheck(std::move(request), [&](domain::SessionResult r) { result = std::move(r); });
    return pump([&] { return result.has_value(); }) && result->ok;
  }

  std::int64_t eventsOnHub(const std::string& type, const std::string& checkId) {
    SqliteStatement read(hub.store.db(), "SELECT COUNT(*) FROM events WHERE json LIKE ? AND json LIKE ?");
    read.bind(1, "%\"type\":\"" + type + "\"%").bind(2, "%" + checkId + "%");
    return read.step() ? read.integer(0) : -1;
  }
};

struct OneCounter {
  test::Hub hub;
  SimulatedTime time{std::chrono::system_clock::now()};
  Counter c{hub, time};
};

// Two counters on one hub and one simulated time, each disk settled in turn.
template <class Done> bool pumpBoth(Counter& a, Counter& b, Done done) {
  return test::pumpUntil(a.hub.io, a.time, [&] {
    a.host.settle();
    b.host.settle();
  }, done);
}

domain::OrderItemInput item(std::string_view productId) {
  domain::OrderItemInput input;
  input.productId = productId;
  return input;
}

TEST(CounterRuntimeHub, TheDemoCashierSellsForCashAndTheHubHasTheClosedCheck) {
  OneCounter one;
  auto& c = one.c;
  ASSERT_TRUE(c.ready());
  auto& session = c.runtime->session();

  std::optional<staff::PinEntryResult> signedIn;
  c.runtime->staff().login("1111", [&](staff::PinEntryResult result) { signedIn = std::move(result); });
  ASSERT_TRUE(signedIn && signedIn->ok) << (signedIn ? signedIn->message : "no answer");
  EXPECT_EQ(session.userId(), "0192f5a0-de30-7000-8000-000000000702") << "the session acts as the cashier who signed in";

  ASSERT_TRUE(c.opened({}));
  session.addItem(item(devhub::demo::menemenId));
  const std::string checkId = session.current()->id;
  const auto total = session.current()->totals.totalMinor;
  ASSERT_GT(total, 0);
  EXPECT_LT(session.current()->displayNumber, 920) << "the hub gave the number";

  std::optional<domain::PayResult> paid;
  session.payCash(total + 1000, [&](domain::PayResult r) { paid = std::move(r); });
  ASSERT_TRUE(c.pump([&] { return paid.has_value(); }));
  ASSERT_TRUE(paid->ok) << paid->message;
  EXPECT_EQ(paid->closed, true);
  EXPECT_EQ(paid->changeMinor, 1000);

  c.runtime->upload()->kick();
  ASSERT_TRUE(c.pump([&] { return c.eventsOnHub("CHECK_CLOSED", checkId) == 1; })) << "the hub has the check closed";
  EXPECT_EQ(c.eventsOnHub("PAYMENT_CAPTURED", checkId), 1);
  SqliteStatement opener(c.hub.store.db(), "SELECT json FROM events WHERE json LIKE '%\"type\":\"CHECK_OPENED\"%' AND json LIKE ?");
  opener.bind(1, "%" + checkId + "%");
  ASSERT_TRUE(opener.step());
  EXPECT_NE(opener.text(0).find("0192f5a0-de30-7000-8000-000000000702"), std::string::npos) << "the cashier's id is on the event";
  ASSERT_TRUE(c.pump([&] {
    const auto* projected = c.runtime->liveLink()->projection().get(checkId);
    return projected && projected->status == CheckStatus::CLOSED;
  })) << "the store order came back to the counter";
  EXPECT_EQ(c.runtime->lookupCheck(checkId)->status, CheckStatus::CLOSED);
}

TEST(CounterRuntimeHub, DeliveryStepsRightAfterEachOtherSeeTheStepBefore) {
  OneCounter one;
  auto& c = one.c;
  ASSERT_TRUE(c.ready());
  auto& session = c.runtime->session();
  ASSERT_TRUE(c.opened({ServiceType::DELIVERY, std::nullopt, std::nullopt}));
  session.addItem(item(devhub::demo::menemenId));
  session.sendToKitchen();
  const std::string checkId = session.current()->id;
  session.release();

  // No pumping in between: the hub has not sent any of these back yet.
  session.markReady(checkId);
  session.assignCourier(checkId, {"0192f5a0-de30-7000-8000-000000000704", "Murat Şahin"});
  EXPECT_NO_THROW(session.departWithDevice(checkId)) << "the courier assigned a moment ago is seen";
  const auto known = c.runtime->lookupCheck(checkId);
  ASSERT_TRUE(known && known->courier);
  EXPECT_TRUE(known->courier->departedAt.has_value());

  c.runtime->upload()->kick();
  ASSERT_TRUE(c.pump([&] { return c.eventsOnHub("COURIER_DEPARTED", checkId) == 1; })) << "the hub accepted every step";
  EXPECT_EQ(c.eventsOnHub("COURIER_ASSIGNED", checkId), 1);
}

TEST(CounterRuntimeHub, AnItemSentOnOneCounterReachesTheOtherWithoutWaitingForTheNextCycle) {
  test::Hub hub;
  SimulatedTime time{std::chrono::system_clock::now()};
  Counter a(hub, time), b(hub, time);
  ASSERT_TRUE(a.ready());
  ASSERT_TRUE(b.ready());
  ASSERT_TRUE(a.opened({}));
  const std::string checkId = a.runtime->session().current()->id;
  b.changed.clear();

  a.runtime->session().addItem(item(devhub::demo::menemenId));
  a.runtime->session().sendToKitchen();
  // Time stands still from here: the 2 s upload timer never fires, so only the wake after the
  // write can carry the round to the hub, and only the hub's live push can bring it to b.
  auto reachedB = [&] {
    const auto* seen = b.runtime->liveLink()->projection().get(checkId);
    return seen && !seen->lines.empty() && !seen->rounds.empty() && std::ranges::count(b.changed, checkId) > 0;
  };
  for (int step = 0; step < 3000 && !reachedB(); ++step) {
    hub.io.run_for(std::chrono::milliseconds(1));
    a.host.settle();
    b.host.settle();
  }
  ASSERT_TRUE(reachedB()) << "the round reached the other counter within its live push";
  EXPECT_EQ(b.runtime->lookupCheck(checkId)->totals.totalMinor, a.runtime->session().current()->totals.totalMinor);
}

// The kitchen works on the check the cashier has open: its ticket states show on the open check,
// but a store order that lacks an item the cashier just added never replaces the open copy.
TEST(CounterRuntimeHub, TheOpenCheckFollowsTheKitchenButKeepsItsOwnEventsNotYetBack) {
  test::Hub hub;
  SimulatedTime time{std::chrono::system_clock::now()};
  Counter a(hub, time), kitchen(hub, time);
  ASSERT_TRUE(a.ready());
  ASSERT_TRUE(kitchen.ready());
  ASSERT_TRUE(a.opened({}));
  const std::string checkId = a.runtime->session().current()->id;
  a.runtime->session().addItem(item(devhub::demo::izgaraKofteId));
  a.runtime->session().sendToKitchen();
  const std::string ticketId = a.runtime->session().current()->tickets.at(0).id;
  // Both have the ticket from the store order.
  ASSERT_TRUE(pumpBoth(a, kitchen, [&] {
    const auto* there = kitchen.runtime->liveLink()->projection().get(checkId);
    const auto* here = a.runtime->liveLink()->projection().get(checkId);
    return there && !there->tickets.empty() && here && !here->tickets.empty();
  }));

  const auto ticketStatus = [&] { return a.runtime->session().current()->tickets.at(0).status; };
  const auto items = [&] { return std::ranges::count_if(a.runtime->session().current()->lines, [](const auto& line) { return !line.parentLineId; }); };
  std::vector<bool> sent;
  const auto fromKitchen = [&](const char* type) {
    kitchen.runtime->liveLink()->send(checkId, type, boost::json::object{{"ticketId", ticketId}}, [&](auto result) { sent.push_back(result.ok); });
  };

  // The cashier adds an item; its write is not on the disk yet, so it has not gone up.
  a.runtime->session().addItem(item(devhub::demo::izgaraKofteId));
  fromKitchen("KITCHEN_TICKET_STARTED");
  ASSERT_TRUE(test::pumpUntil(hub.io, time, [&] { kitchen.host.settle(); }, [&] {
    const auto* stored = a.runtime->liveLink()->projection().get(checkId);
    return stored && stored->tickets.at(0).status == KitchenTicketStatus::IN_PROGRESS;
  }));
  EXPECT_EQ(items(), 2) << "the new item stays on the open check";
  EXPECT_EQ(ticketStatus(), KitchenTicketStatus::NEW);

  // Once its own item is back from the hub, the open check is the store's: started, then ready.
  ASSERT_TRUE(pumpBoth(a, kitchen, [&] { return ticketStatus() == KitchenTicketStatus::IN_PROGRESS; }));
  EXPECT_EQ(items(), 2);
  fromKitchen("KITCHEN_TICKET_READY");
  // The kitchen's answer and the store's push to the counter race; both are awaited.
  ASSERT_TRUE(pumpBoth(a, kitchen, [&] { return ticketStatus() == KitchenTicketStatus::READY && sent.size() == 2; }));
  EXPECT_EQ(sent, (std::vector<bool>{true, true}));
}

TEST(CounterRuntimeHub, WhenTheActiveHubStopsBothCountersMoveToTheStandbyWithinSecondsAndLoseNothing) {
  test::Hub hub;
  devhub::HubServer standby(hub.io, hub.store, hub.clock, {}); // the pair shares the store
  const std::string standbyUrl = "http://127.0.0.1:" + std::to_string(standby.listen("127.0.0.1", 0));
  standby.standBy();
  SimulatedTime time{std::chrono::system_clock::now()};
  Counter a(hub, time), b(hub, time);
  ASSERT_TRUE(a.ready());
  ASSERT_TRUE(b.ready());
  EXPECT_EQ(a.runtime->addressBook().learned(), std::vector<std::string>{standbyUrl}) << "the active hub announced its standby";

  ASSERT_TRUE(a.opened({}));
  a.runtime->session().addItem(item(devhub::demo::menemenId));
  const std::string before = a.runtime->session().current()->id;
  a.runtime->session().release();

  hub.server.close();
  standby.promote();
  const auto stopped = time.now();
  // Sold while the counters are still looking for the hub.
  ASSERT_TRUE(b.opened({}));
  b.runtime->session().addItem(item(devhub::demo::menemenId));
  const std::string during = b.runtime->session().current()->id;

  auto moved = [&](Counter& c) { return c.runtime->hubUrl() == standbyUrl && c.runtime->liveLink()->status() == sync::LiveLink::Status::LIVE; };
  ASSERT_TRUE(pumpBoth(a, b, [&] { return moved(a) && moved(b); }));
  EXPECT_LE(time.now() - stopped, std::chrono::seconds(10));
  auto holds = [](Counter& c, const std::string& checkId) {
    const auto* check = c.runtime->liveLink()->projection().get(checkId);
    return check && !check->lines.empty();
  };
  ASSERT_TRUE(pumpBoth(a, b, [&] { return holds(a, before) && holds(a, during) && holds(b, before) && holds(b, during); }))
      << "each counter holds both checks in the standby's store order";
  ASSERT_TRUE(pumpBoth(a, b, [&] { return a.runtime->outbox()->nextBatch().empty() && b.runtime->outbox()->nextBatch().empty(); }));
  EXPECT_EQ(a.eventsOnHub("CHECK_OPENED", during), 1) << "the check sold during the switch is on the hub once";
  EXPECT_EQ(a.eventsOnHub("CHECK_OPENED", before), 1);
}

// A kiosk printed a cash slip on its built-in catalogue while the hub was away, so the hub never
// heard of the order. Counter A, also cut off and on its built-in catalogue, rebuilds it from the
// slip and takes the cash; scanning it there again is refused. Once the hub is back, counter B
// learns of that sale and refuses the slip with its order number.
TEST(CounterRuntimeHub, AKioskSlipSellsOnceAcrossTwoCounters) {
  test::Hub hub;
  SimulatedTime time{std::chrono::system_clock::now()};
  Counter a(hub, time), b(hub, time); // nothing runs the hub's network yet: both are cut off
  ASSERT_EQ(a.runtime->catalog()->version, fallbackCatalog(kStore)->version) << "the counter sells from its built-in catalogue";

  domain::CashQrPayload slip;
  slip.checkId = newId();
  slip.storeId = kStore;
  slip.displayNumber = 907;
  slip.catalogVersion = fallbackCatalog(kStore)->version;
  slip.serviceType = ServiceType::TAKEAWAY;
  slip.expiresAt = formatInstant(a.time.now() + std::chrono::minutes(30));
  slip.items = {item(fallback::cheeseburgerId)};
  const auto key = base64UrlDecode("c2VjcmV0LXFyLWtleS1vZi10aGUtc3RvcmUtMzJi").value();
  const std::string token = domain::encodeCashQr(slip, *fallbackCatalog(kStore), std::string(key.begin(), key.end()));

  auto& counterA = a.runtime->session();
  const auto rebuilt = counterA.scan(token);
  ASSERT_TRUE(rebuilt.ok) << rebuilt.message;
  EXPECT_EQ(rebuilt.mode, "REBUILT");
  std::optional<domain::PayResult> paid;
  counterA.payCash(counterA.current()->totals.dueMinor, [&](domain::PayResult r) { paid = std::move(r); });
  boost::asio::io_context cutOff; // the register waits for the payment's intent on disk; the hub stays out of reach
  test::pumpUntil(cutOff, a.time, [&] { a.host.settle(); }, [&] { return paid.has_value(); });
  ASSERT_TRUE(paid && paid->ok) << (paid ? paid->message : "no answer");
  EXPECT_EQ(paid->closed, true);
  const auto again = counterA.scan(token);
  EXPECT_EQ(again.code, "ALREADY_PAID");

  // The hub is back: A's sale reaches it and B.
  a.runtime->upload()->kick();
  ASSERT_TRUE(b.pump([&] {
    a.host.settle();
    for (const auto& check : b.runtime->knownChecks())
      if (check.sourceCheckId == slip.checkId && check.status == CheckStatus::CLOSED) return true;
    return false;
  })) << "counter B learns of the sale";
  const auto atB = b.runtime->session().scan(token);
  EXPECT_FALSE(atB.ok);
  EXPECT_EQ(atB.message, "Sipariş 907 zaten ödendi");
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM events WHERE json LIKE '%\"type\":\"CHECK_OPENED\"%' AND json LIKE '%sourceCheckId%'"), 1)
      << "one sale on the hub";
}

} // namespace
