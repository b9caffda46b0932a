// Counters and a kiosk against the development hub and its register simulators, as a store runs
// them on its first day end: each counter books on its own register, a Pavo day reconciles with
// its Z, a Z taken while the hub is away reaches it once it is back, a kiosk on Pavo prints no bank
// copy and sells 1 % goods, and a terminal payment is confirmed through the screen method.
#include "api/counter_extra_methods.h"
#include "api/counter_methods.h"
#include "api/fiscal_methods.h"
#include "base/digest.h"
#include "catalog/catalog_write.h"
#include "devhub/bridge_simulator.h"
#include "devhub/demo_catalog.h"
#include "events/business_date.h"
#include "fiscal/bridge_exchange.h"
#include "runtime/kiosk_runtime.h"
#include "runtime/pos_runtime.h"
#include "runtime/recording_host.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"
#include "support/quiet_shell.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
namespace json = boost::json;

namespace {

const std::string kStore = "0192f5a0-0000-7000-8000-000000000001"; // the development hub's store
const std::string kRegisterA = "0192f5a0-0000-7000-8000-0000000000e1";
const std::string kRegisterB = "0192f5a0-0000-7000-8000-0000000000e2";
// The terminal address the simulator answers for; pairPavo and the counter's Pavo configuration
// use it with port 4567.
const std::string kPavoHost = "192.168.1.60";
// Product id of the demo catalog's simit, moved into the 1 % tax category by
// publishOnePercentMenu.
constexpr std::string_view kSimitId = "0192f5a0-de30-7000-8000-000000000104";

// One store: the hub on the devices' simulated time, and a wired register behind its bridge.
struct Store {
  SimulatedTime time{std::chrono::system_clock::now()}; // the hub checks request times against the system's
  // The hub shares the store's simulated time, so advancing it moves the hub and the devices
  // together.
  test::Hub hub{time};
  devhub::BridgeSimulator bridge{hub.io};
  // Listening on port 0 lets the system pick a free port; the URL is built from the port that
  // listen returns.
  std::string bridgeUrl = "http://127.0.0.1:" + std::to_string(bridge.listen("127.0.0.1", 0));
  // Each counter or kiosk adds its MapHost here so pump settles all their disks between hub
  // rounds.
  std::vector<test::MapHost*> disks;

  // Drives the hub's io and the simulated time through pumpUntil, settling every registered disk
  // along the way, and returns whether done became true.
  template <class Done> bool pump(Done done) {
    return test::pumpUntil(hub.io, time, [&] {
      for (auto* disk : disks) disk->settle();
    }, done);
  }

  // Empty when the current simulated time gives no business date.
  std::string businessDate() { return events::businessDate(time.now()).value_or(""); }

  // The terminal at kPavoHost paired with the hub, as the operator confirmed it on the terminal.
  void pairPavo(test::Device& device) {
    int status = 0;
    // The call is signed by the given device; any status other than 200 fails the calling test.
    device.signedCall("POST", "/v1/fiscal/pavo/pair", json::serialize(json::object{{"host", kPavoHost}, {"port", 4567}}), &status);
    ASSERT_EQ(status, 200);
  }
};

// Only the product id is set; the rest of the item stays at its defaults.
domain::OrderItemInput item(std::string_view productId) {
  domain::OrderItemInput input;
  input.productId = productId;
  return input;
}

struct Counter {
  Store& shop;
  test::Device device{shop.hub, "POS"};
  test::MapHost host;
  KeyValueStore store{host};
  std::unique_ptr<SaleRuntime> runtime;

  // `disk`: what the counter keeps before it starts (its device settings, its configuration).
  Counter(Store& s, const std::map<std::string, std::string>& disk) : shop(s) {
    host.disk = disk;
    // Any key containing "{id}" is copied to a key with this device's id in its place, so
    // "pos:{id}:config" gains "pos:<device id>:config". The template key itself stays. The id is
    // only known once device is built.
    for (auto& [key, value] : host.disk)
      if (key.find("{id}") != std::string::npos) host.disk[key.substr(0, key.find("{id}")) + device.id + key.substr(key.find("{id}") + 4)] = value;
    // Registered before loading so that this and every later pump settles the counter's disk work.
    shop.disks.push_back(&host);
    store.load([] {});
    host.settle();
    // The settings carry the hub URL, tenant, store, the device id and its base64url private key,
    // plus a fixed QR key string.
    const DeviceSettings settings{shop.hub.base, "tenant-demo", kStore, device.id, base64UrlEncode(device.keys.privatePkcs8),
                                  "c2VjcmV0LXFyLWtleS1vZi10aGUtc3RvcmUtMzJi"};
    // Both clocks are the store's simulated time, and fiscal HTTP goes out through the hub
    // fixture's client.
    runtime = createPosRuntime({shop.hub.client, host, shop.time, shop.time, store, std::nullopt, std::nullopt, fiscal::directHttp(shop.hub.client)},
                               settings, std::nullopt);
  }

  // Ready once the link is NORMAL and the synced catalog contains the demo menemen.
  bool ready() {
    return shop.pump([&] {
      const auto catalog = runtime->catalog();
      return runtime->linkStatus().at("mode") == "NORMAL" && catalog && catalog->product(devhub::demo::menemenId);
    });
  }

  // A check of one menemen paid by card on the counter's register; answers the check's id.
  std::string sellByCard() {
    std::optional<domain::SessionResult> opened;
    runtime->session().openCheck({}, [&](domain::SessionResult r) { opened = std::move(r); });
    // Opening is asynchronous, so the check exists only after pumping; EXPECT rather than ASSERT
    // lets the method still return an id.
    EXPECT_TRUE(shop.pump([&] { return opened.has_value(); }) && opened->ok);
    runtime->session().addItem(item(devhub::demo::menemenId));
    // The id is read before paying, while the check is still the session's current one.
    const std::string checkId = runtime->session().current()->id;
    std::optional<domain::PayResult> paid;
    runtime->session().payCard(PaymentType::CARD, [&](domain::PayResult r) { paid = std::move(r); });
    EXPECT_TRUE(shop.pump([&] { return paid.has_value(); }));
    EXPECT_TRUE(paid && paid->ok) << (paid ? paid->message : "no answer");
    return checkId;
  }

  std::int64_t hubEvents(const std::string& type) {
    // Events are matched by device and by a "type":"<type>" fragment in their JSON; -1 means no
    // row came back.
    SqliteStatement read(shop.hub.store.db(), "SELECT COUNT(*) FROM events WHERE deviceId = ? AND json LIKE ?");
    read.bind(1, device.id).bind(2, "%\"type\":\"" + type + "\"%");
    return read.step() ? read.integer(0) : -1;
  }

  fiscal::ZOutcome zReport() {
    std::optional<domain::DeviceResult<fiscal::ZOutcome>> taken;
    runtime->dayEnd()->zReport([&](domain::DeviceResult<fiscal::ZOutcome> r) { taken = std::move(r); });
    EXPECT_TRUE(shop.pump([&] { return taken.has_value(); }));
    // No answer and a device failure both throw, so a test that needs the Z stops here.
    if (!taken || std::holds_alternative<domain::DeviceFailure>(*taken)) throw std::runtime_error("no Z");
    return std::get<fiscal::ZOutcome>(*taken);
  }
};

std::string inposSettings(const std::string& bridgeUrl, const std::string& registerId) {
  // An INPOS configuration that reaches the given register through the bridge URL, with an empty
  // token.
  return json::serialize(json::object{{"fiscal", {{"kind", "INPOS"}, {"bridgeUrl", bridgeUrl}, {"token", ""}, {"fiscalDeviceId", registerId}}}});
}

TEST(StoreFiscal, TwoCountersBookOnTheirOwnRegistersAndTheHubReportsBoth) {
  Store shop;
  Counter a(shop, {{"device:settings", inposSettings(shop.bridgeUrl, kRegisterA)}});
  Counter b(shop, {{"device:settings", inposSettings(shop.bridgeUrl, kRegisterB)}});
  a.runtime->start({});
  b.runtime->start({});
  ASSERT_TRUE(a.ready() && b.ready());
  EXPECT_EQ(a.runtime->fiscalDeviceId(), kRegisterA);

  a.sellByCard();
  b.sellByCard();
  // Uploads are kicked so the issued receipts travel to the hub while the next pump runs.
  a.runtime->upload()->kick();
  b.runtime->upload()->kick();
  ASSERT_TRUE(shop.pump([&] { return a.hubEvents("FISCAL_RECEIPT_ISSUED") == 1 && b.hubEvents("FISCAL_RECEIPT_ISSUED") == 1; }));
  EXPECT_EQ(shop.bridge.sales().size(), 2u) << "both sold on the wired register";

  // The store-scoped day report holds fiscal entries from both counters, one per register id.
  const auto report = a.device.signedCall("GET", "/v1/reports/day?date=" + shop.businessDate() + "&scope=STORE");
  std::set<std::string> registers;
  for (const auto& entry : report.at("fiscal").as_array()) registers.insert(std::string(entry.at("fiscalDeviceId").as_string()));
  EXPECT_EQ(registers, (std::set<std::string>{kRegisterA, kRegisterB}));
}

TEST(StoreFiscal, ACounterZTakenWhileTheHubIsDownReachesItOnceItIsBack) {
  Store shop;
  Counter counter(shop, {{"device:settings", inposSettings(shop.bridgeUrl, kRegisterA)}});
  counter.runtime->start({});
  ASSERT_TRUE(counter.ready());
  counter.sellByCard();

  // The port is parsed after the last colon of the hub's base URL, so the restarted server can
  // listen on the same address.
  const auto port = static_cast<unsigned short>(std::stoi(shop.hub.base.substr(shop.hub.base.rfind(':') + 1)));
  shop.hub.server.close();
  // Closing the server drops the link out of NORMAL before the Z is taken.
  ASSERT_TRUE(shop.pump([&] { return counter.runtime->linkStatus().at("mode") != "NORMAL"; }));
  const auto z = counter.zReport();
  EXPECT_FALSE(z.zReportId) << "the hub could not store it";
  EXPECT_EQ(z.printed, fiscal::Printed::OFFLINE);
  ASSERT_EQ(shop.hub.count("SELECT COUNT(*) FROM z_reports"), 0);
  // The offline Z waits on the counter's disk under pos:pending-z, together with the register
  // serial and Z number it was taken with.
  const auto queued = json::parse(counter.host.disk.at("pos:pending-z")).as_array();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].at("result").at("deviceSerial"), "AV0000012345") << "the register's serial stays with its Z";
  EXPECT_EQ(queued[0].at("result").at("zNo"), json::value(z.zNo));

  // The hub starts again on its own data and address.
  devhub::HubServer restarted(shop.hub.io, shop.hub.store, shop.hub.hubClock, {});
  restarted.listen("127.0.0.1", port);
  // The queue drains on its own once the hub answers; the test sends nothing itself here.
  ASSERT_TRUE(shop.pump([&] { return shop.hub.count("SELECT COUNT(*) FROM z_reports") == 1; })) << "sent when the hub answers";
  ASSERT_TRUE(shop.pump([&] { return !counter.host.disk.contains("pos:pending-z"); })) << "and no longer queued";
  SqliteStatement stored(shop.hub.store.db(), "SELECT id, fiscalDeviceId FROM z_reports");
  ASSERT_TRUE(stored.step());
  EXPECT_EQ(stored.text(1), kRegisterA);

  // Sent again (an answer lost on the way back): the hub gives its first answer and stores nothing new.
  const auto entry = fiscal::readZResult(queued[0].at("result"));
  ASSERT_TRUE(entry);
  std::optional<HubResult<fiscal::StoredZ>> again;
  counter.runtime->dayEnd()->sendZ(std::string(queued[0].at("businessDate").as_string()), *entry,
                                   [&](HubResult<fiscal::StoredZ> r) { again = std::move(r); });
  ASSERT_TRUE(shop.pump([&] { return again.has_value(); }));
  ASSERT_TRUE(again->ok());
  // The duplicate gets the stored row's id back and adds no second row.
  EXPECT_EQ(again->value()->id, stored.text(0));
  EXPECT_EQ(shop.hub.count("SELECT COUNT(*) FROM z_reports"), 1);

  // Once this time has passed, a single row shows that no resend stored anything more.
  const auto later = shop.time.now() + std::chrono::seconds(70); // past the next retry
  shop.pump([&] { return shop.time.now() >= later; });
  EXPECT_EQ(shop.hub.count("SELECT COUNT(*) FROM z_reports"), 1) << "nothing left to send";
}

TEST(StoreFiscal, APavoDayWithARefundReconcilesWithItsZ) {
  Store shop;
  // PAVO_REST with the terminal's host and port, stored under the template key that the
  // constructor expands for this device.
  const std::string pavo = json::serialize(json::object{{"fiscal", {{"kind", "PAVO_REST"}, {"host", kPavoHost}, {"port", 4567}}}});
  Counter counter(shop, {{"pos:{id}:config", pavo}});
  // Paired through this counter's device before its runtime starts.
  shop.pairPavo(counter.device);
  counter.runtime->start({});
  ASSERT_TRUE(counter.ready());
  ASSERT_NE(counter.runtime->pavoDriver(), nullptr);

  std::vector<std::string> checks;
  for (int i = 0; i < 3; ++i) checks.push_back(counter.sellByCard());
  // The second guest's menemen is refunded on the terminal it was paid on.
  const auto sold = *counter.runtime->lookupCheck(checks[1]);
  std::optional<domain::RefundOutcome> refunded;
  counter.runtime->session().refund(checks[1], {sold.payments.at(0).id, {sold.lines.at(0).id}, std::nullopt, false},
                                     [&](domain::RefundOutcome r) { refunded = std::move(r); });
  ASSERT_TRUE(shop.pump([&] { return refunded.has_value(); }));
  ASSERT_TRUE(refunded->ok) << refunded->message;
  counter.runtime->upload()->kick();
  // Four receipts: the three sales and the refund.
  ASSERT_TRUE(shop.pump([&] { return counter.hubEvents("FISCAL_RECEIPT_ISSUED") == 4; }));

  shop.time.advance(std::chrono::seconds(1));
  const auto z = counter.zReport();
  ASSERT_TRUE(z.zReportId) << "stored on the hub";
  EXPECT_EQ(z.comparison.status, fiscal::ZStatus::Matched);
  EXPECT_EQ(z.comparison.ours, z.comparison.device);
  // Three sales less one taken back give a device receipt count of 2, and our side equals it.
  EXPECT_EQ(z.comparison.device.receiptCount, 2) << "three sales, one of them taken back";

  // The same Z against the checks with one receipt missing does not reconcile.
  SqliteStatement stored(shop.hub.store.db(), "SELECT result FROM z_reports");
  ASSERT_TRUE(stored.step());
  const auto result = fiscal::readZResult(json::parse(stored.text(0)));
  // compareZ works on the Z's time window, so the stored result must carry its end time.
  ASSERT_TRUE(result && result->to) << "the Z carries its time window";
  auto known = counter.runtime->knownChecks();
  EXPECT_EQ(fiscal::compareZ(*result, counter.runtime->fiscalDeviceId(), known).status, fiscal::ZStatus::Matched);
  // Clearing one paid check's receipts leaves our side a receipt short, so the same Z no longer
  // matches.
  for (auto& check : known)
    if (check.id == checks[2]) check.receipts.clear();
  EXPECT_EQ(fiscal::compareZ(*result, counter.runtime->fiscalDeviceId(), known).status, fiscal::ZStatus::Mismatch);
}

// The demo menu with its simit taxed at 1 %, as bread is.
void publishOnePercentMenu(test::Hub& hub) {
  // Copies the demo catalog and sets its version to 2, which the kiosk test waits for.
  auto catalog = *devhub::demoCatalog(kStore);
  catalog.version = 2;
  // The BASIC_FOOD rate of 100 reuses the first rate's validFrom, so both rates start at the same
  // moment.
  catalog.taxRates.push_back({"BASIC_FOOD", 100, catalog.taxRates.at(0).validFrom, std::nullopt, std::nullopt});
  for (auto& [id, product] : catalog.products)
    if (id == kSimitId) product.taxCategoryCode = "BASIC_FOOD";
  const auto body = writeCatalog(catalog);
  // Stored as package version 2 with the SHA-256 hex of the serialized body.
  hub.store.setCatalogPackage({2, sha256Hex(body), body});
}

TEST(StoreFiscal, AKioskOnPavoSellsOnePercentGoodsWithoutTheBanksCopy) {
  Store shop;
  publishOnePercentMenu(shop.hub);
  test::Device device{shop.hub, "KIOSK"};
  shop.pairPavo(device);
  test::MapHost host;
  // The kiosk configuration names only the Pavo host, under a key with the device id filled in
  // directly.
  host.disk["kiosk:" + device.id + ":config"] = json::serialize(json::object{{"fiscal", {{"kind", "PAVO"}, {"host", kPavoHost}}}});
  shop.disks.push_back(&host);
  KeyValueStore store{host};
  store.load([] {});
  host.settle();
  KioskEnv env;
  env.device = {shop.hub.base, "tenant-demo", kStore, device.id, base64UrlEncode(device.keys.privatePkcs8), ""};
  KioskRuntime kiosk(KioskServices{host, store, shop.hub.client, shop.time, shop.time}, std::move(env), {});
  kiosk.start();
  // Waits for a NORMAL link and the version 2 catalog, so the simit carries its 1 % category.
  ASSERT_TRUE(shop.pump([&] { return kiosk.linkStatus().at("mode") == "NORMAL" && kiosk.session().catalog()->version == 2; }));

  ASSERT_TRUE(kiosk.session().add(item(kSimitId)).ok);
  std::optional<sync::KioskPayment> paid;
  kiosk.session().payByCard(PaymentType::CARD, std::nullopt, [&](sync::KioskPayment p) { paid = std::move(p); });
  ASSERT_TRUE(shop.pump([&] { return paid.has_value(); }));
  ASSERT_TRUE(paid->outcome.ok) << paid->outcome.message;

  // The sale's request as the hub kept it in pavo_sales.input, which the checks below read.
  SqliteStatement sale(shop.hub.store.db(), "SELECT input FROM pavo_sales WHERE kind = 'SALE'");
  ASSERT_TRUE(sale.step());
  const auto input = json::parse(sale.text(0));
  EXPECT_EQ(input.at("ReceiptInformation").at("PrintMerchantReceipt"), json::value(false)) << "nobody at a kiosk takes the bank's copy";
  // The 1 % simit's line is expected in tax group KDV1.
  EXPECT_EQ(input.at("AddedSaleItems").at(0).at("TaxGroupCode"), "KDV1");
}

TEST(StoreFiscal, ATerminalPaymentConfirmedThroughTheScreenIsBookedOnItsCheck) {
  Store shop;
  test::Device device{shop.hub, "POS"};
  test::RecordingHost host;
  test::QuietShell shell;
  // Every http_request on this host fails, so the cloud profile refresh cannot succeed.
  host.failures["http_request"] = "bulut yok"; // the profile refresh of the cloud
  // The pairing record from which Boot reaches the hub as this device.
  host.disk["device:pairing"] = json::serialize(json::object{{"deviceId", device.id}, {"deviceType", "POS"}, {"tenantId", "tenant-demo"},
                                                             {"storeId", kStore}, {"hubUrl", shop.hub.base},
                                                             {"qrKey", "c2VjcmV0LXFyLWtleS1vZi10aGUtc3RvcmUtMzJi"},
                                                             {"privateKey", base64UrlEncode(device.keys.privatePkcs8)}});
  // TSM in CONFIRM mode: a terminal payment waits for the cashier, as the OPEN check below shows.
  host.disk["pos:" + device.id + ":config"] = R"({"fiscal":{"kind":"TSM","mode":"CONFIRM"}})";
  KeyValueStore store{host};
  runtime::Boot boot{{host, shell, store, shop.hub.client, shop.time, shop.time}};
  api::ScreenApi api;
  std::vector<std::string> sent;
  // Every message the screen API sends back is captured for ask to inspect.
  api.connect([&](std::string text) { sent.push_back(std::move(text)); });
  api::addCounterMethods(api, boot);
  api::addCounterExtraMethods(api, boot, host, store);
  api::addFiscalMethods(api, boot);
  boot.start();
  auto settle = [&] { host.settle(); };
  auto pump = [&](auto done) { return test::pumpUntil(shop.hub.io, shop.time, settle, done); };
  // Clears sent so older replies are not reread, sends one request with id 1, then pumps until a
  // reply carrying an id has a non-empty result object, and returns that result.
  auto ask = [&](const std::string& method, const json::object& params = {}) {
    sent.clear();
    api.receive(1, json::serialize(json::object{{"id", 1}, {"method", method}, {"params", params}}));
    json::object result;
    pump([&] {
      for (const auto& text : sent)
        if (const auto message = json::parse(text).as_object(); message.contains("id")) result = message.at("result").as_object();
      return !result.empty();
    });
    return result;
  };
  // saleRuntime may be null until boot has built it, hence the check before reading its link and
  // catalog.
  ASSERT_TRUE(pump([&] {
    auto* runtime = boot.saleRuntime();
    return runtime && runtime->linkStatus().at("mode") == "NORMAL" && runtime->catalog() && runtime->catalog()->product(devhub::demo::menemenId);
  }));
  auto& runtime = *boot.saleRuntime();

  ASSERT_EQ(ask("session.addItem", {{"item", {{"productId", devhub::demo::menemenId}}}}).at("ok"), json::value(true));
  const std::string checkId = runtime.session().current()->id;
  // Hands the current check to the terminals through the screen method.
  const auto sentToTerminals = ask("counter.tsmSend");
  ASSERT_EQ(sentToTerminals.at("ok"), json::value(true)) << json::serialize(sentToTerminals);
  int status = 0;
  // The development hub's endpoint marks the check as paid on a terminal.
  device.signedCall("POST", "/v1/dev/tsm/pay", json::serialize(json::object{{"checkId", checkId}}), &status);
  ASSERT_EQ(status, 200);

  // The poller holds a pending confirmation once it sees the payment.
  ASSERT_TRUE(pump([&] { return runtime.tsmPoller()->confirmation().has_value(); })) << "the strip asks the cashier";
  const auto strip = ask("tsm.strip");
  EXPECT_EQ(strip.at("confirmation").at("checkId"), json::value(checkId));
  EXPECT_EQ(runtime.lookupCheck(checkId)->status, CheckStatus::OPEN) << "nothing is booked before the cashier confirms";

  // Confirming books the payment, and the answer's message carries the text checked below.
  const auto confirmed = ask("tsm.confirm", {{"checkId", checkId}});
  ASSERT_EQ(confirmed.at("ok"), json::value(true)) << json::serialize(confirmed);
  EXPECT_NE(std::string(confirmed.at("message").as_string()).find("yazarkasada ödendi"), std::string::npos);
  const auto booked = runtime.lookupCheck(checkId);
  ASSERT_TRUE(booked);
  // After booking, either status is accepted.
  EXPECT_TRUE(booked->status == CheckStatus::PAID || booked->status == CheckStatus::CLOSED);
  ASSERT_EQ(booked->payments.size(), 1u);
  EXPECT_EQ(booked->payments[0].paymentType, PaymentType::CARD);
  // One card payment covering the whole check total.
  EXPECT_EQ(booked->payments[0].amountMinor, booked->totals.totalMinor);
  // Pumps until exactly one PAYMENT_CAPTURED event mentioning the check id has reached the hub.
  ASSERT_TRUE(pump([&] {
    SqliteStatement read(shop.hub.store.db(), "SELECT COUNT(*) FROM events WHERE json LIKE '%PAYMENT_CAPTURED%' AND json LIKE ?");
    read.bind(1, "%" + checkId + "%");
    return read.step() && read.integer(0) == 1;
  })) << "the booking went up to the hub";
  // After booking, the hub no longer lists the order among its open results.
  EXPECT_TRUE(device.signedCall("GET", "/v1/tsm/results").at("orders").as_array().empty()) << "acknowledged";
}

} // namespace
