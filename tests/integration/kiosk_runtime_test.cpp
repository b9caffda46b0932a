// A linked kiosk runtime against the development hub over loopback: a card sale at the kiosk
// reaches the hub closed, with the hub's display number, which the kiosk does not take as its own
// remembered fallback number.
#include "domain/simulated_fiscal_device.h"
#include "runtime/kiosk_runtime.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;

namespace {

// Members are built in declaration order, so the hub, device, host, store, clock and register
// exist before the runtime. The runtime is destroyed first.
struct LinkedKiosk {
  test::Hub hub;
  test::Device device{hub, "KIOSK"};
  test::MapHost host;
  KeyValueStore store{host};
  // Simulated time starts at the wall clock's now, so signed request times fall within the hub's
  // window.
  SimulatedTime time{std::chrono::system_clock::now()}; // the hub checks request times against its own
  domain::SimulatedFiscalDevice register_;
  std::unique_ptr<KioskRuntime> runtime;

  LinkedKiosk() {
    // Seeds the kiosk's remembered fallback number before the store loads, so the runtime starts
    // knowing 907.
    host.disk["kiosk:" + device.id + ":lastDisplayNumber"] = "907";
    store.load([] {});
    // Settling the host completes the load before the runtime is built.
    host.settle();
    KioskEnv env;
    env.device = {hub.base, "tenant-demo", "0192f5a0-0000-7000-8000-000000000001", device.id, base64UrlEncode(device.keys.privatePkcs8), ""};
    KioskOptions options;
    // The runtime keeps a pointer to the simulated register, which outlives it because it is
    // declared earlier.
    options.fiscal = &register_;
    runtime = std::make_unique<KioskRuntime>(KioskServices{host, store, hub.client, time, time}, std::move(env), std::move(options));
    runtime->start();
  }

  // Drives the hub's io loop and simulated time, settling the host each step, until done holds.
  // Returns whether it ever held.
  template <class Done> bool pump(Done done) {
    return test::pumpUntil(hub.io, time, [&] { host.settle(); }, done);
  }

  // Counts hub events whose JSON text contains both the type and the check id, by substring match.
  // Gives -1 if the query returns no row.
  std::int64_t eventsOnHub(const std::string& type, const std::string& checkId) {
    SqliteStatement read(hub.store.db(), "SELECT COUNT(*) FROM events WHERE json LIKE ? AND json LIKE ?");
    read.bind(1, "%\"type\":\"" + type + "\"%").bind(2, "%" + checkId + "%");
    return read.step() ? read.integer(0) : -1;
  }
};

TEST(KioskRuntimeHub, ALinkedKioskSellsByCardAndTheHubHasTheClosedCheck) {
  LinkedKiosk k;
  auto& kiosk = *k.runtime;
  ASSERT_TRUE(k.pump([&] { return kiosk.linkStatus().at("mode") == "NORMAL"; })) << "the hub is the upstream";

  const auto& catalog = *kiosk.session().catalog();
  std::optional<sync::PricedItem> added;
  // Tries products in catalog order and keeps the first one the session can price and add.
  for (const auto& [id, product] : catalog.products) {
    domain::OrderItemInput item;
    item.productId = id;
    if (auto priced = kiosk.session().add(item); priced.ok) {
      added = std::move(priced);
      break;
    }
  }
  ASSERT_TRUE(added) << "something on the menu can be ordered";

  std::optional<sync::KioskPayment> paid;
  kiosk.session().payByCard(PaymentType::CARD, std::nullopt, [&](sync::KioskPayment p) { paid = std::move(p); });
  ASSERT_TRUE(k.pump([&] { return paid.has_value(); }));
  ASSERT_TRUE(paid->outcome.ok) << paid->outcome.message;
  // The hub's numbers stay below 900, which tells them apart from the seeded fallback 907.
  EXPECT_LT(paid->displayNumber, 900) << "the hub gave the number";

  // Kicking the link sends the queued events now instead of waiting.
  kiosk.link()->kick();
  ASSERT_TRUE(k.pump([&] { return k.eventsOnHub("CHECK_CLOSED", paid->checkId) == 1; }));
  EXPECT_EQ(k.eventsOnHub("CHECK_OPENED", paid->checkId), 1);
  EXPECT_EQ(k.eventsOnHub("PAYMENT_CAPTURED", paid->checkId), 1);
  EXPECT_EQ(k.eventsOnHub("CHECK_CLOSED", paid->checkId), 1) << "the hub has the check closed";
  // The remembered fallback number is still the seeded 907 after the sale.
  EXPECT_EQ(k.host.disk.at("kiosk:" + k.device.id + ":lastDisplayNumber"), "907") << "the hub's number is not the kiosk's own";
}

} // namespace
