// The kiosk's screen API over a booted kiosk whose hub is a closed port on loopback: guest methods
// answer result records, staff methods open only after a PIN for a role that opens their section,
// and nothing a screen receives carries the device key, the QR key, the bridge token or a PIN.
#include "api/kiosk_methods.h"
#include "base/base64.h"
#include "base/ed25519.h"
#include "catalog/fallback_catalog.h"
#include "runtime/boot.h"
#include "runtime/recording_host.h"
#include "support/quiet_shell.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kuvel;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// Set as STAFF_PIN only while the constructor boots; later it is both the PIN that signs in and
// one of the strings no screen text may contain.
constexpr const char* kStaffPin = "7351";
constexpr const char* kBridgeToken = "köprü-sırrı-123";
// The pairing's qrKey is the base64url form of a raw string; both forms are checked absent from
// screen texts.
const std::string kQrKey = base64UrlEncode(std::string("store-qr-key-of-thirty-two-bytes"));

// Boot is declared after every member it is given, since members are constructed in declaration
// order.
struct KioskScreen {
  test::RecordingHost host;
  test::QuietShell shell;
  boost::asio::io_context io;
  HttpClient http{io};
  // A simulated clock starting at noon; pump moves it 100 ms per round, which is what lets delayed
  // answers such as the cash payment arrive.
  SimulatedTime time{std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + 12h};
  KeyValueStore store{host};
  // A fresh Ed25519 private key for each fixture, stored in the pairing record and searched for in
  // every received text.
  std::string deviceKey = base64UrlEncode(generateEd25519().privatePkcs8);
  runtime::Boot boot{{host, shell, store, http, time, time}};
  api::ScreenApi api;
  std::vector<std::string> received; // every text a screen got
  // Request ids start at 1 and grow with each send; answerTo finds answers by them.
  int nextId = 1;

  KioskScreen() {
    ::setenv("STAFF_PIN", kStaffPin, 1);
    // Every http_request fails, so the hub and cloud on the closed loopback port are never
    // reached.
    host.failures["http_request"] = "bulut yok";
    // Seeds the disk with a KIOSK pairing, so boot can start the kiosk runtime the first test
    // asserts on.
    host.disk["device:pairing"] = json::serialize(json::object{
        {"deviceId", "0192f5a0-0000-7000-8000-00000000c1a5"}, {"deviceType", "KIOSK"}, {"tenantId", "tenant-demo"},
        {"storeId", std::string(fallback::storeId)}, {"hubUrl", "http://127.0.0.1:9"}, {"qrKey", kQrKey}, {"privateKey", deviceKey},
        {"deviceName", "Kiosk 1"}, {"cloudUrl", "http://127.0.0.1:9"}});
    host.disk["device:settings"] = json::serialize(json::object{{"kioskFullscreen", false}});
    // Methods are added and the screen connected before boot.start, so anything sent while booting
    // also lands in received.
    api::addKioskMethods(api, boot);
    api.connect([this](std::string text) { received.push_back(std::move(text)); });
    boot.start();
    // Waits up to 400 rounds for boot to leave BOOTING.
    pump([&] { return boot.screen() != runtime::BootScreen::BOOTING; });
    ::unsetenv("STAFF_PIN");
  }

  // Each round settles the host's calls, restarts the io_context (run_for leaves it stopped once
  // it runs out of work), runs it for 5 ms and moves simulated time 100 ms, so 400 rounds cover 40
  // simulated seconds; a last settle runs even when the condition held at once.
  template <class Done> void pump(Done finished) {
    for (int i = 0; i < 400 && !finished(); ++i) {
      host.settle();
      io.restart();
      io.run_for(5ms);
      time.advance(100ms);
    }
    host.settle();
  }

  // Sends a request without waiting for its answer; `answerTo` waits for it.
  int send(const std::string& method, json::object params = {}) {
    const int id = nextId++;
    api.receive(1, json::serialize(json::object{{"id", id}, {"method", method}, {"params", std::move(params)}}));
    return id;
  }

  json::object call(const std::string& method, json::object params = {}) { return answerTo(send(method, std::move(params)), method); }

  json::object answerTo(int id, const std::string& method) {
    // Finds an answer by the text "id":N followed by a comma, so that id 1 does not also match 12.
    const std::string tag = "\"id\":" + std::to_string(id) + ",";
    auto answered = [&] {
      for (const auto& text : received)
        if (text.find(tag) != std::string::npos) return true;
      return false;
    };
    pump(answered);
    // Takes the oldest text with this id; an error answer comes back as an object holding only
    // error, so callers can test contains("error").
    for (std::size_t i = 0; i < received.size(); ++i) {
      auto message = json::parse(received[i]).as_object();
      if (message.contains("id") && message.at("id") == id) {
        if (message.contains("error")) return json::object{{"error", message.at("error")}};
        return message.at("result").as_object();
      }
    }
    ADD_FAILURE() << method << " did not answer; last: " << (received.empty() ? "" : received.back());
    return {};
  }
};

// Params for kiosk.add with quantity 1 of the given product, the cheeseburger by default.
json::object burger(std::string_view productId = fallback::cheeseburgerId) {
  return {{"item", json::object{{"productId", productId}, {"quantity", 1}}}};
}

TEST(KioskMethods, GuestMethodsAnswerResultRecords) {
  KioskScreen s;
  ASSERT_NE(s.boot.kioskRuntime(), nullptr);

  const auto added = s.call("kiosk.add", burger());
  ASSERT_EQ(added.at("ok"), true);
  EXPECT_GT(added.at("totalMinor").as_int64(), 0);
  EXPECT_EQ(added.at("cart").at("itemCount"), 1);

  const auto unknown = s.call("kiosk.add", burger("no-such-product"));
  EXPECT_EQ(unknown.at("ok"), false);
  EXPECT_FALSE(unknown.at("message").as_string().empty());
  EXPECT_EQ(s.call("kiosk.cart").at("cart").at("itemCount"), 1) << "a refused item leaves the cart as it was";

  const auto cash = s.call("kiosk.requestCashPayment");
  ASSERT_EQ(cash.at("ok"), true) << json::serialize(cash);
  // 900 is the display number expected from the kiosk's own range while the hub cannot be reached.
  EXPECT_EQ(cash.at("order").at("displayNumber"), 900) << "the hub is away: the linked kiosk's own range";
  const auto& rows = cash.at("qrRows").as_array();
  // Each entry of qrRows is one row of 0/1 cells: 21 is the smallest QR size, the symbol is
  // square, and its first seven cells are a finder pattern's dark top edge.
  ASSERT_GE(rows.size(), 21u);
  EXPECT_EQ(rows[0].as_string().size(), rows.size()) << "the QR symbol is square";
  EXPECT_EQ(std::string_view(rows[0].as_string()).substr(0, 7), "1111111") << "it starts with a finder pattern";
  EXPECT_EQ(cash.at("printed"), "NO_PRINTER") << "no local printer and no hub to print for it";

  // Adds a burger first so the card payment has something to pay.
  const auto card = [&] {
    s.call("kiosk.add", burger());
    return s.call("kiosk.payByCard", {{"paymentType", "CARD"}});
  }();
  EXPECT_EQ(card.at("ok"), false) << "no register: the stand-in takes no card";
  EXPECT_EQ(card.at("reason"), "DECLINED");

  // VOUCHER is not an accepted paymentType, so the call fails as a protocol error rather than
  // answering ok false.
  EXPECT_TRUE(s.call("kiosk.payByCard", {{"paymentType", "VOUCHER"}}).contains("error"));
}

TEST(KioskMethods, APaymentOnTheDeviceCannotBeAbandonedAndAnswersTheGuestsTicket) {
  KioskScreen s;
  s.call("kiosk.add", burger());
  s.call("kiosk.setOrder", {{"serviceType", "DINE_IN"}, {"pickupName", " Ayşe Nur "}, {"tableTent", "12"}});
  // The stand-in register takes cash, answering 2.5 s after the sale.
  const int paying = s.send("kiosk.payByCard", {{"paymentType", "CASH"}});
  const auto reset = s.call("kiosk.reset");
  EXPECT_EQ(reset.at("ok"), false);
  EXPECT_EQ(reset.at("code"), "PAYMENT_IN_FLIGHT");
  EXPECT_EQ(s.call("kiosk.state").at("paymentInFlight"), true);
  EXPECT_EQ(s.call("kiosk.payByCard", {{"paymentType", "CASH"}}).at("ok"), false) << "a second payment waits for the first";

  // Pumps until the first payment's answer arrives; its order carries the trimmed pickup name and,
  // being eat-in, the table tent.
  const auto paid = s.answerTo(paying, "kiosk.payByCard");
  ASSERT_EQ(paid.at("ok"), true) << json::serialize(paid);
  const auto& order = paid.at("order");
  EXPECT_EQ(order.at("displayNumber"), 900);
  EXPECT_EQ(order.at("pickupName"), "Ayşe Nur");
  EXPECT_EQ(order.at("tableTent"), "12");
  EXPECT_EQ(order.at("serviceType"), "DINE_IN");
  EXPECT_EQ(s.call("kiosk.cart").at("cart").at("itemCount"), 0) << "the paid order started the kiosk over";
  EXPECT_EQ(s.call("kiosk.reset").at("ok"), true);

  s.call("kiosk.add", burger());
  // No serviceType is given this time, so the order is TAKEAWAY; the tent is dropped and the
  // earlier pickup name is not carried over.
  s.call("kiosk.setOrder", {{"tableTent", "7"}});
  const auto takeaway = s.call("kiosk.requestCashPayment");
  EXPECT_EQ(takeaway.at("order").at("serviceType"), "TAKEAWAY");
  EXPECT_TRUE(takeaway.at("order").at("tableTent").is_null()) << "a stand is only for eat-in";
  EXPECT_TRUE(takeaway.at("order").at("pickupName").is_null());
}

TEST(KioskMethods, TheCartOffersTheGiftItHasEarnedAndAStandInOffersNoMealCard) {
  KioskScreen s;
  // 2 × 170 TL is below the 400 TL of the souffle gift; a third burger earns it.
  auto cart = s.call("kiosk.add", {{"item", json::object{{"productId", fallback::cheeseburgerId}, {"quantity", 2}}}}).at("cart");
  EXPECT_TRUE(cart.at("pendingRewards").as_array().empty());
  // setQuantity names the line by the key the cart answered, raising it from 2 to 3 burgers.
  cart = s.call("kiosk.setQuantity", {{"key", cart.at("items").at(0).at("key")}, {"quantity", 3}}).at("cart");
  ASSERT_EQ(cart.at("pendingRewards").as_array().size(), 1u) << json::serialize(cart);
  const auto& reward = cart.at("pendingRewards").at(0);
  EXPECT_EQ(reward.at("campaignName"), "400 TL'ye Sufle hediye");
  EXPECT_EQ(reward.at("productIds"), json::array{json::string(fallback::souffleId)});

  EXPECT_TRUE(s.call("kiosk.state").at("mealCardProviders").as_array().empty()) << "the cash-only stand-in takes no meal card";
}

TEST(KioskMethods, StaffMethodsOpenOnlyAfterAPinAndNoAnswerCarriesASecret) {
  KioskScreen s;
  // A staff method before any sign-in is refused with the sign-in message.
  EXPECT_EQ(s.call("kiosk.report").at("message"), "Önce personel PIN'i girin.");
  EXPECT_EQ(s.call("kiosk.signIn", {{"pin", "0000"}}).at("message"), "PIN hatalı");

  // Only the PIN read while booting signs in, as a person whose sections include settings.
  const auto signedIn = s.call("kiosk.signIn", {{"pin", kStaffPin}});
  ASSERT_EQ(signedIn.at("ok"), true);
  EXPECT_EQ(signedIn.at("person").at("name"), "Teknik servis");
  EXPECT_EQ(signedIn.at("person").at("sections").at("settings"), true);

  const auto report = s.call("kiosk.report");
  ASSERT_EQ(report.at("ok"), true);
  EXPECT_EQ(report.at("source"), "LOCAL");

  // The bridge url is stored without its trailing slash, and the answer reports only hasToken,
  // never the token.
  const auto saved = s.call("kiosk.saveConfig", {{"config", json::object{{"bridge", json::object{{"url", "http://127.0.0.1:8790/"}, {"token", kBridgeToken}}}}}});
  ASSERT_EQ(saved.at("ok"), true);
  EXPECT_EQ(saved.at("config").at("bridge").at("hasToken"), true);
  EXPECT_EQ(saved.at("config").at("bridge").at("url"), "http://127.0.0.1:8790");
  // A screen's edit without the token keeps the stored one for the same bridge, and for no other.
  const std::string configKey = "kiosk:0192f5a0-0000-7000-8000-00000000c1a5:config";
  // The token as it appears in the stored JSON: quoted and escaped by the serialiser.
  const std::string token = json::serialize(json::value(kBridgeToken));
  // Same url without a token: the stored token must survive; settle lets the disk write land
  // before host.disk is read.
  s.call("kiosk.saveConfig", {{"config", json::object{{"bridge", json::object{{"url", "http://127.0.0.1:8790"}}}}}});
  s.host.settle();
  EXPECT_NE(s.host.disk.at(configKey).find(token), std::string::npos);
  // A different url without a token must drop the stored token, and the answer says it has none.
  const auto moved = s.call("kiosk.saveConfig", {{"config", json::object{{"bridge", json::object{{"url", "http://192.168.1.66:8790"}}}}}});
  s.host.settle();
  EXPECT_EQ(s.host.disk.at(configKey).find(token), std::string::npos) << "the token is not handed to another address";
  EXPECT_EQ(moved.at("config").at("bridge").at("hasToken"), false);

  // These answers are called only to add their texts to received, so the secret scan also covers
  // state, catalog, menu and config.
  s.call("kiosk.state");
  s.call("kiosk.catalog");
  s.call("kiosk.menu");
  s.call("kiosk.config");
  s.call("kiosk.signOut");
  EXPECT_EQ(s.call("kiosk.config").at("ok"), false) << "signed out, the settings are closed again";

  // The QR key as raw text, before base64url encoding, is checked as well as its encoded form.
  const std::string qrRaw = "store-qr-key-of-thirty-two-bytes";
  for (const auto& text : s.received) {
    for (const std::string& secret : {s.deviceKey, kQrKey, qrRaw, std::string(kBridgeToken), std::string(kStaffPin)}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << "a screen received a secret in " << text;
    }
  }
}

// Every privileged method answers only for a person the core signed in: a screen that skips the PIN
// page gets a refusal and nothing happens (the PC is not switched off).
TEST(KioskMethods, EveryStaffMethodIsRefusedWithoutTheCoresSession) {
  KioskScreen s;
  struct Case {
    const char* method;
    json::object params;
  };
  const std::vector<Case> cases{
      {"kiosk.days", {}},
      {"kiosk.xReport", {}},
      {"kiosk.zReport", {}},
      {"kiosk.logs", {}},
      {"kiosk.pavoReports", {}},
      {"kiosk.pavoPrint", {{"reportId", 1}}},
      {"kiosk.refundables", {}},
      {"kiosk.refund", {{"checkId", "c"}, {"refundedPaymentId", "p"}, {"lineIds", json::array{"l"}}}},
      {"kiosk.menuEdit", {}},
      {"kiosk.hideCategories", {{"categoryIds", json::array{}}}},
      {"kiosk.setAvailability", {{"itemId", fallback::cheeseburgerId}, {"available", false}}},
      {"kiosk.own", {}},
      {"kiosk.saveOwn", {{"look", nullptr}, {"flow", json::object{}}}},
      {"kiosk.uploadImage", {{"mime", "image/jpeg"}, {"data", "AAAA"}}},
      {"kiosk.pavoPair", {{"host", "192.168.1.70"}}},
      {"kiosk.testSlip", {{"printer", nullptr}}},
      {"app.shutdown", {}},
  };
  // Every case must be refused with the sign-in message itself, whatever params are given.
  for (const auto& c : cases) {
    EXPECT_EQ(s.call(c.method, c.params).at("message"), "Önce personel PIN'i girin.") << c.method;
  }
  // The recording host would hold a shutdown_pc call had app.shutdown acted; none may appear.
  EXPECT_TRUE(s.host.named("shutdown_pc").empty()) << "no session, no shutdown";
}

} // namespace
