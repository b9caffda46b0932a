// A kiosk core and a counter core against one development hub: the kiosk's card sale and the
// order its guest abandoned reach the hub as the kiosk left them, and a cash QR order made at the
// kiosk is paid at the counter, after which both devices see it closed.
#include "catalog/fallback_catalog.h"
#include "catalog/prices.h"
#include "devhub/demo_catalog.h"
#include "domain/cashier_session.h"
#include "domain/simulated_fiscal_device.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"
#include "sync/kiosk_session.h"
#include "sync/live_link.h"
#include "sync/upload_loop.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;

namespace {

// The same key is given to the kiosk session and to the counter's cashier, so the cashier can read
// the kiosk's cash token.
const std::string kQrKey = "store-qr-key-shared-by-devices!!!";
const std::string kTenant = "tenant-demo";
const std::string kStore = "0192f5a0-0000-7000-8000-000000000001"; // the development hub's store
// Both devices get this fixed business date, so their order numbers and checks fall on the same
// day whatever the real date.
const std::string kDate = "2026-12-12";
// Two fiscal departments given to both the kiosk session and the cashier.
const std::vector<domain::FiscalDepartment> kDepartments{{1, "FOOD_SERVICE", 1000, std::nullopt}, {2, "GENERAL", 2000, std::nullopt}};

// One device's core: its outbox uploaded by the upload loop, its projection fed by the live link.
// Timers run on simulated time; requests are signed with real time.
struct Core {
  // Fields are initialized in declaration order, so the store, wall clock and outbox must come
  // before the requester, loop and link that use them.
  test::MapHost host;
  KeyValueStore store{host};
  SystemClock wall;
  HubRequester requester;
  Outbox outbox;
  UploadLoop loop;
  LiveLink link;
  events::EventFactory factory;
  domain::SimulatedFiscalDevice fiscal;

  // The outbox keys carry the device kind and id, so the kiosk's and the counter's records never
  // share a key. The factory's device sequence starts at 0.
  Core(test::Device& d, const std::string& kind, SimulatedTime& time)
      : requester(d.hub.client, wall, d.id, *Ed25519Signer::fromPkcs8(d.keys.privatePkcs8)),
        outbox(OutboxStorage{store, kind + ":" + d.id + ":outbox", kind + ":" + d.id + ":lastDeviceSeq"}),
        loop(requester, time, wall, outbox, nullptr, UploadLoop::Options{d.hub.base}),
        link(requester, time, wall, store, LiveLink::Options{d.hub.base, {kTenant, kStore, d.id}}), factory({kTenant, kStore, d.id}, 0, wall) {
    // The store is loaded and its disk answers settled before the loop and link start, so they
    // begin from the loaded state.
    store.load([] {});
    host.settle();
    loop.start();
    link.start();
  }
  // The link is stopped before the loop, the reverse of the order they were started in.
  ~Core() {
    link.stop();
    loop.stop();
  }

  // A check the projection does not hold yet reads as OPEN, so a wait for CLOSED or VOIDED is not
  // met by a check that has not arrived.
  CheckStatus statusOf(const std::string& checkId) {
    const auto* check = link.projection().get(checkId);
    return check ? check->status : CheckStatus::OPEN;
  }
};

// Both cores share one SimulatedTime, so one advance drives the kiosk's and the counter's timers
// together. The hub, devices, time and catalog are declared before the cores so they exist when
// the cores are built.
struct Store {
  test::Hub hub;
  test::Device kioskDevice{hub, "KIOSK"};
  test::Device counterDevice{hub, "POS"};
  SimulatedTime time;
  std::shared_ptr<const Catalog> catalog = devhub::demoCatalog(kStore);
  Core kiosk{kioskDevice, "kiosk", time};
  Core counter{counterDevice, "pos", time};
  std::unique_ptr<KioskSession> session;

  Store() {
    KioskSessionConfig c;
    c.catalog = catalog;
    // Display numbers come from the hub through the kiosk's upload loop, which is why the first
    // sale of the day gets 1.
    c.numberSource = [this](const std::string& date, std::function<void(std::optional<std::int64_t>)> done) {
      kiosk.loop.orderNumber(date, std::move(done));
    };
    c.fiscal = &kiosk.fiscal;
    c.fiscalDeviceId = fallback::kioskFiscalDeviceId;
    c.departments = kDepartments;
    c.qrKey = kQrKey;
    c.paymentMethodIds = {std::string(fallback::cardPaymentMethodId), std::string(fallback::mealCardPaymentMethodId),
                          std::string(fallback::cashPaymentMethodId)};
    c.businessDate = [] { return kDate; };
    c.clock = &kiosk.wall;
    c.store = &kiosk.store;
    c.unsettledKey = "kiosk:" + kioskDevice.id + ":unsettledChecks";
    // Every event the session creates goes into the kiosk's outbox and reaches the hub only
    // through the upload loop.
    session = std::make_unique<KioskSession>(kiosk.factory, [this](const events::Event& e) { kiosk.outbox.enqueue(e); }, c);
  }

  // Runs the network, both stores' disks and the timers until `done` holds.
  template <class Done> bool pump(Done done) {
    // Each round settles both devices' pending disk answers, besides running the hub's network and
    // the simulated timers.
    return test::pumpUntil(
        hub.io, time,
        [&] {
          kiosk.host.settle();
          counter.host.settle();
        },
        done);
  }

  // Both links must reach LIVE before a scenario starts, or the counter could miss the kiosk's
  // events in its first catch-up.
  bool live() { return pump([&] { return kiosk.link.status() == LiveLink::Status::LIVE && counter.link.status() == LiveLink::Status::LIVE; }); }
};

// The quantity defaults to 1.
domain::OrderItemInput item(std::string_view productId, std::int64_t quantity = 1) {
  domain::OrderItemInput input;
  input.productId = productId;
  input.quantity = quantity;
  return input;
}

} // namespace

// The first sale is paid, the second is declined and then abandoned by reset. The counter must
// then see the first closed and the second voided, and the hub must hold exactly the kiosk
// session's events.
TEST(KioskSessionHub, ACardSaleArrivesClosedAndAnAbandonedOrderVoided) {
  Store s;
  ASSERT_TRUE(s.live());
  auto& kiosk = *s.session;

  kiosk.add(item(devhub::demo::menemenId));
  std::optional<KioskPayment> paid;
  kiosk.payByCard(PaymentType::CARD, std::nullopt, [&](KioskPayment p) { paid = std::move(p); });
  ASSERT_TRUE(s.pump([&] { return paid.has_value(); }));
  ASSERT_TRUE(paid->outcome.ok) << paid->outcome.message;
  EXPECT_EQ(paid->displayNumber, 1) << "the hub's first number of the day";

  kiosk.add(item(devhub::demo::kunefeId));
  // The simulated fiscal device answers its next step with a decline, so only this second payment
  // fails.
  s.kiosk.fiscal.addSteps({domain::SimulatedStep::DECLINE});
  std::optional<KioskPayment> declined;
  kiosk.payByCard(PaymentType::CARD, std::nullopt, [&](KioskPayment p) { declined = std::move(p); });
  ASSERT_TRUE(s.pump([&] { return declined.has_value(); }));
  EXPECT_EQ(declined->outcome.reason, "DECLINED");
  const std::string left = kiosk.check()->id;
  // Resetting with an unpaid check is what produces the void with the CUSTOMER_LEFT reason checked
  // below.
  kiosk.reset();

  // The kick uploads at once instead of waiting for the loop's timer.
  s.kiosk.loop.kick();
  ASSERT_TRUE(s.pump([&] {
    return s.counter.statusOf(paid->checkId) == CheckStatus::CLOSED && s.counter.statusOf(left) == CheckStatus::VOIDED &&
           s.kiosk.outbox.pendingCount() == 0;
  })) << "the counter sees what the kiosk did";
  const auto* voided = s.counter.link.projection().get(left);
  EXPECT_EQ(voided->voidReasonCode, "CUSTOMER_LEFT");
  const auto* sale = s.counter.link.projection().get(paid->checkId);
  EXPECT_EQ(sale->channel, Channel::KIOSK);
  EXPECT_FALSE(sale->tickets.empty()) << "the order went to the kitchen";
  EXPECT_TRUE(s.counter.link.projection().errors().empty());
  // Only the kiosk uploads in this scenario, so the hub's event count equals the number of events
  // the session created.
  EXPECT_EQ(s.hub.count("SELECT COUNT(*) FROM events"), static_cast<std::int64_t>(kiosk.events().size()));
}

// Flows from the kiosk's cash request, through the counter's projection and the cashier's QR scan,
// to a cash payment whose events reach both devices.
TEST(KioskSessionHub, ACashQrOrderIsPaidAtTheCounterAndBothDevicesSeeItClosed) {
  Store s;
  ASSERT_TRUE(s.live());
  auto& kiosk = *s.session;
  kiosk.pickupName = "Deniz";
  kiosk.add(item(devhub::demo::menemenId, 2));
  std::optional<CashRequest> cash;
  kiosk.requestCashPayment([&](CashRequest r) { cash = std::move(r); });
  ASSERT_TRUE(s.pump([&] { return cash.has_value(); }));
  ASSERT_TRUE(cash->ok) << cash->message;
  s.kiosk.loop.kick();
  // The counter can only look up the check after the kiosk's events have arrived, so this wait
  // must come before the scan.
  ASSERT_TRUE(s.pump([&] { return s.counter.statusOf(cash->checkId) == CheckStatus::AWAITING_CASH_PAYMENT; }));

  // The guest shows the slip at the counter, whose cashier takes the cash.
  domain::CashierSessionConfig c;
  c.storeId = kStore;
  c.userId = "cashier-1";
  c.outbox = [&](const events::Event& e) { s.counter.outbox.enqueue(e); };
  c.qrKey = kQrKey;
  c.catalog = [&] { return s.catalog; };
  // Only the current catalog version is known; a check made with any other version gets no
  // catalog.
  c.catalogFor = [&](std::int64_t version) { return version == s.catalog->version ? s.catalog : nullptr; };
  // The cashier reads checks from the counter's own projection, copying the check out of it.
  c.lookupCheck = [&](const std::string& id) -> std::optional<domain::Check> {
    const auto* known = s.counter.link.projection().get(id);
    return known ? std::optional(*known) : std::nullopt;
  };
  c.fiscal = &s.counter.fiscal;
  c.fiscalDeviceId = fallback::counterFiscalDeviceId;
  c.departments = [] { return kDepartments; };
  c.paymentMethodIds.cash = fallback::cashPaymentMethodId;
  c.paymentMethodIds.card = fallback::cardPaymentMethodId;
  c.paymentMethodIds.mealCard = fallback::mealCardPaymentMethodId;
  c.businessDate = [] { return kDate; };
  c.now = &s.counter.wall;
  domain::CashierSession cashier(c, s.counter.factory);

  const auto scan = cashier.scan(cash->token);
  ASSERT_TRUE(scan.ok) << scan.message;
  EXPECT_EQ(scan.mode, "ORIGINAL");
  EXPECT_EQ(scan.check->pickupName, "Deniz");
  std::optional<domain::PayResult> paid;
  cashier.payCash(50000, [&](domain::PayResult r) { paid = std::move(r); });
  // No pump runs between payCash and this check, so the answer must be delivered during the call.
  ASSERT_TRUE(paid && paid->ok) << (paid ? paid->message : "no answer");
  EXPECT_EQ(paid->closed, true);
  // For example, a total of 30000 minor units paid with 50000 gives 20000 change.
  EXPECT_EQ(paid->changeMinor, 50000 - cash->totalMinor);
  s.counter.loop.kick();

  ASSERT_TRUE(s.pump([&] {
    return s.counter.statusOf(cash->checkId) == CheckStatus::CLOSED && s.kiosk.statusOf(cash->checkId) == CheckStatus::CLOSED;
  })) << "both devices' projections show the order closed";
  const auto* onKiosk = s.kiosk.link.projection().get(cash->checkId);
  EXPECT_EQ(onKiosk->totals.paidMinor, cash->totalMinor);
  EXPECT_EQ(onKiosk->payments.front().tenderedMinor, 50000);
  // Both projections must hold an identical check, not just the same status.
  EXPECT_EQ(*onKiosk, *s.counter.link.projection().get(cash->checkId));
  EXPECT_TRUE(s.kiosk.link.projection().errors().empty());
  EXPECT_TRUE(s.counter.link.projection().errors().empty());
}
