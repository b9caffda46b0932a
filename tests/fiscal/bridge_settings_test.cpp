/*
 * Tests reading stored fiscal settings for a device, a counter and a kiosk, turning them into
 * drivers, and the helper texts shown about the bridge and the register. Each read* function
 * normalises a stored JSON record, replacing unknown kinds, wrong types and out-of-range values
 * with defaults. fiscalSettingJson writes the result back so it can be compared as JSON.
 * deviceDriver, kioskDriver and counterBridge then pick the driver kind, bridge and flags from
 * those settings. CashOnlyDevice wraps another fiscal device and declines non-cash sales before
 * they reach it, and the BridgeTools tests pin status lines, badges, the bridge configuration body
 * and section proposal.
 */
#include "domain/simulated_fiscal_device.h"
#include "fiscal/bridge_tools.h"
#include "fiscal/fiscal_badge.h"
#include "fiscal/cash_only_device.h"
#include "fiscal/fiscal_settings.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

namespace kuvel::fiscal {
namespace {

namespace json = boost::json;

TEST(FiscalSettings, StoredRecordsAreNormalised) {
  struct Case {
    const char* where;
    const char* stored;
    const char* kept;
  };
  // Device records fall back to SIMULATED for null or an unknown kind. An INPOS record has its URL
  // trimmed of spaces and trailing slashes; a non-string token becomes empty, and a missing URL
  // takes the local default.
  const Case cases[] = {
      {"device", R"(null)", R"({"kind":"SIMULATED"})"},
      {"device", R"({"kind":"PAVO"})", R"({"kind":"SIMULATED"})"},
      {"device", R"({"kind":"INPOS","bridgeUrl":" http://10.0.0.2:8790/ ","token":"t","fiscalDeviceId":"fd-1"})",
       R"({"kind":"INPOS","bridgeUrl":"http://10.0.0.2:8790","token":"t","fiscalDeviceId":"fd-1"})"},
      {"device", R"({"kind":"INPOS","token":5})", R"({"kind":"INPOS","bridgeUrl":"http://127.0.0.1:8790","token":"","fiscalDeviceId":""})"},
      {"counter", R"({"kind":"INPOS","bridgeUrl":"http://x:1//","token":"","tsmMode":"AUTO"})",
       R"({"kind":"GMP3","bridgeUrl":"http://x:1","token":"","tsmMode":"AUTO"})"},
      {"counter", R"({"kind":"GMP3","bridgeUrl":"http://x:1"})", R"({"kind":"NONE"})"},
      {"counter", R"({"kind":"PAVO_REST","host":"10.0.0.9","port":70000,"receiptWidth":"80mm","merchantCopy":"no","receiptPrintOn":"X","tsmMode":"ON"})",
       R"({"kind":"PAVO_REST","host":"10.0.0.9","port":4567,"receiptWidth":"80mm","merchantCopy":true,"receiptPrintOn":"DEVICE"})"},
      {"counter", R"({"kind":"PAVO_REST","host":"10.0.0.9","port":5000,"receiptWidth":"72mm","merchantCopy":false,"receiptPrintOn":"BOTH"})",
       R"({"kind":"PAVO_REST","host":"10.0.0.9","port":5000,"receiptWidth":"58mm","merchantCopy":false,"receiptPrintOn":"BOTH"})"},
      {"counter", R"({"kind":"TSM","mode":"auto"})", R"({"kind":"TSM","mode":"CONFIRM"})"},
      {"counter", R"({"kind":"SIMULATED"})", R"({"kind":"NONE"})"},
      {"kiosk", R"({"kind":"PAVO","host":" "})", R"({"kind":"DEVICE"})"},
      {"kiosk", R"({"kind":"PAVO","host":"10.0.0.9"})", R"({"kind":"PAVO","host":"10.0.0.9","port":4567,"receiptWidth":"58mm","receiptPrintOn":"DEVICE"})"},
      {"kiosk", R"({"kind":"GMP3","bridgeUrl":"ignored"})", R"({"kind":"GMP3"})"},
      {"kiosk", R"({"kind":"TSM"})", R"({"kind":"DEVICE"})"},
  };
  for (const auto& c : cases) {
    const auto stored = json::parse(c.stored);
    const std::string where = c.where;
    const json::value kept = where == "device"    ? fiscalSettingJson(readDeviceFiscal(stored))
                             : where == "counter" ? fiscalSettingJson(readCounterFiscal(stored))
                                                  : fiscalSettingJson(readKioskFiscal(stored));
    EXPECT_EQ(kept, json::parse(c.kept)) << c.where << " " << c.stored << " gave " << json::serialize(kept);
  }
}

TEST(FiscalSettings, EachSettingYieldsItsDriver) {
  const auto inposDevice = readDeviceFiscal(
      json::parse(R"({"kind":"INPOS","bridgeUrl":"http://10.0.0.2:8790","token":"t","fiscalDeviceId":" 0192F5A0-0000-7000-8000-0000000000E1 "})"));
  const auto simulated = readDeviceFiscal(json::parse(R"({"kind":"SIMULATED"})"));
  const BridgeEndpoint kioskBridge{"http://127.0.0.1:8790", "k"};

  // The second argument, true, routes the counter through the host relay; the kiosk drivers below
  // pass false and do not.
  const auto counter = deviceDriver(inposDevice, true);
  EXPECT_EQ(counter.kind, FiscalDriverKind::INPOS);
  EXPECT_EQ(counter.bridge, (BridgeEndpoint{"http://10.0.0.2:8790", "t"}));
  EXPECT_TRUE(counter.throughHostRelay);
  // The register id is trimmed and lower-cased.
  EXPECT_EQ(counter.fiscalDeviceId, "0192f5a0-0000-7000-8000-0000000000e1") << "as the events carry identifiers";
  // An id no payment event could carry is not taken: the runtime's own id stands instead.
  for (const char* typed : {"", "fd-1"}) EXPECT_FALSE(registerId(std::string(typed))) << typed;
  EXPECT_FALSE(counter.cashOnly);

  // No register configured: a stand-in that never reports a card as taken.
  const auto none = deviceDriver(simulated, true);
  EXPECT_EQ(none.kind, FiscalDriverKind::SIMULATED);
  EXPECT_TRUE(none.cashOnly);
  EXPECT_EQ(none.answerDelay, Millis{0});

  // A kiosk set to DEVICE reuses the device's INPOS bridge.
  const auto kioskDevice = kioskDriver(readKioskFiscal(json::parse(R"({"kind":"DEVICE"})")), inposDevice, kioskBridge, false);
  EXPECT_EQ(kioskDevice.bridge, counter.bridge);
  EXPECT_FALSE(kioskDevice.throughHostRelay);
  for (const char* stored : {R"({"kind":"DEVICE"})", R"({"kind":"NONE"})"}) {
    const auto standIn = kioskDriver(readKioskFiscal(json::parse(stored)), simulated, kioskBridge, false);
    EXPECT_EQ(standIn.kind, FiscalDriverKind::SIMULATED) << stored;
    EXPECT_EQ(standIn.answerDelay, Millis{2500}) << stored;
    EXPECT_TRUE(standIn.cashOnly) << stored;
  }
  // A kiosk set to GMP3 uses the kiosk's own bridge and carries no register id.
  const auto kioskInpos = kioskDriver(readKioskFiscal(json::parse(R"({"kind":"GMP3"})")), inposDevice, kioskBridge, false);
  EXPECT_EQ(kioskInpos.bridge, kioskBridge);
  EXPECT_FALSE(kioskInpos.fiscalDeviceId);
  const auto pavo = kioskDriver(readKioskFiscal(json::parse(R"({"kind":"PAVO","host":"10.0.0.9","receiptWidth":"80mm"})")), simulated, kioskBridge, false);
  // The port and print side take their defaults; the given 80mm width is kept.
  EXPECT_EQ(pavo.pavo, (PavoConnection{"10.0.0.9", 4567, "80mm", "DEVICE"}));

  // A counter GMP3 record yields its bridge endpoint; a TSM record yields none.
  EXPECT_EQ(counterBridge(readCounterFiscal(json::parse(R"({"kind":"GMP3","bridgeUrl":"http://x","token":"y"})"))), (BridgeEndpoint{"http://x", "y"}));
  EXPECT_FALSE(counterBridge(readCounterFiscal(json::parse(R"({"kind":"TSM"})"))));
}

TEST(FiscalSettings, TheKioskBridge) {
  EXPECT_FALSE(readKioskBridge(json::parse("null")));
  // A URL that is empty once spaces and slashes are removed reads as no bridge.
  EXPECT_FALSE(readKioskBridge(json::parse(R"({"url":" / ","token":""})")));
  const auto own = readKioskBridge(json::parse(R"({"url":"http://127.0.0.1:8790/","token":"k"})"));
  EXPECT_EQ(own, (BridgeEndpoint{"http://127.0.0.1:8790", "k"}));
  // This device's bridge is used as set; the main PC's is reached through the page's origin.
  EXPECT_EQ(kioskBridgeEndpoint(own, defaultBridgeEndpoint(), "http://192.168.1.10:8080"), *own);
  // Without a bridge of its own, the kiosk reaches the default endpoint through the page's origin
  // plus /hardware-bridge, with an empty token.
  EXPECT_EQ(kioskBridgeEndpoint(std::nullopt, defaultBridgeEndpoint(), "http://192.168.1.10:8080"),
            (BridgeEndpoint{"http://192.168.1.10:8080/hardware-bridge", ""}));
}

TEST(CashOnlyDevice, DeclinesEveryNonCashSaleAndPassesCash) {
  auto inner = std::make_shared<domain::SimulatedFiscalDevice>();
  // The inner simulated device records its sales, so its sale list shows whether anything passed
  // through.
  CashOnlyDevice device(inner);
  auto saleWith = [](std::vector<PaymentType> types) {
    domain::FiscalSaleRequest sale;
    sale.transactionId = "tx";
    for (auto t : types) sale.payments.push_back({t, std::nullopt, 500});
    sale.expectedTotalMinor = 500 * static_cast<std::int64_t>(types.size());
    return sale;
  };
  // A card sale and a mix of cash and meal card are both declined, so any non-cash tender is
  // enough to decline.
  for (auto types : {std::vector{PaymentType::CARD}, std::vector{PaymentType::CASH, PaymentType::MEAL_CARD}}) {
    std::optional<domain::FiscalSaleResult> result;
    device.sale(saleWith(types), [&](auto r) { result = std::get<domain::FiscalSaleResult>(r); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, "DECLINED");
    EXPECT_EQ(result->message, kNoRegisterForCards);
  }
  // Declined sales never reach the inner device.
  EXPECT_TRUE(inner->sales().empty());
  std::optional<domain::FiscalSaleResult> cash;
  device.sale(saleWith({PaymentType::CASH}), [&](auto r) { cash = std::get<domain::FiscalSaleResult>(r); });
  ASSERT_TRUE(cash);
  EXPECT_TRUE(cash->approved());
  EXPECT_EQ(inner->sales().size(), 1u);

  std::optional<domain::FiscalCapabilities> capabilities;
  device.getCapabilities([&](auto r) { capabilities = std::get<domain::FiscalCapabilities>(r); });
  ASSERT_TRUE(capabilities);
  // The reported capabilities list no meal-card providers.
  EXPECT_TRUE(capabilities->mealCardProviders.empty()) << "no meal card is offered where every one would be declined";
}

TEST(BridgeTools, StatusTexts) {
  struct Case {
    const char* info; // empty: the bridge was not reached
    const char* counter;
    const char* kiosk;
    const char* badge;
  };
  // The counter line includes the device address unless it equals the serial; the kiosk line
  // leaves the address out. The simulator suffix appears when Simulated is true. A Z-required
  // state shows only in the badge, and an unreached bridge gives longer advice on the counter.
  const Case cases[] = {
      {R"({"Connected":true,"PaperOk":true,"SerialNo":"AV1","DeviceAddress":"10.0.0.30","Simulated":true})",
       "Cihaz bağlı · AV1 · 10.0.0.30 · kağıt var (simülatör)", "Cihaz bağlı · AV1 · kağıt var (simülatör)", "Yazarkasa bağlı"},
      {R"({"Connected":true,"PaperOk":false,"SerialNo":"AV1","DeviceAddress":"AV1"})", "Cihaz bağlı · AV1 · kağıt YOK",
       "Cihaz bağlı · AV1 · kağıt YOK", "Yazarkasada kağıt yok"},
      {R"({"Connected":true,"PaperOk":true,"SerialNo":"AV1","EcrState":"InposEcrZReportRequired"})", "Cihaz bağlı · AV1 · kağıt var",
       "Cihaz bağlı · AV1 · kağıt var", "Z raporu alınmalı"},
      {R"({"Connected":false,"Message":"USB yok"})", "Cihaz bağlı değil: USB yok", "Cihaz bağlı değil: USB yok", "Yazarkasa bağlı değil"},
      {"",
       "Bu bilgisayardaki bağlantı programına (HardwareBridge) ulaşılamadı: program çalışıyor mu, adresi ve anahtarı doğru mu? "
       "(aşağıda \"Bağlantı programı\")",
       "Köprüye ulaşılamadı.", "Yazarkasa bağlantı programı kapalı"},
  };
  for (const auto& c : cases) {
    // An empty info string stands for an unreached bridge and is given as a BridgeError whose text
    // appears in no expected line.
    const BridgeAnswer info = *c.info ? BridgeAnswer(json::parse(c.info)) : BridgeAnswer(BridgeError{"x"});
    EXPECT_EQ(bridgeStatusLine(info, BridgeScreen::COUNTER), c.counter);
    EXPECT_EQ(bridgeStatusLine(info, BridgeScreen::KIOSK), c.kiosk);
    EXPECT_EQ(bridgeBadge(info).text, c.badge);
  }
  // A connected register with paper gives level GOOD, with the serial and paper state as the
  // detail.
  EXPECT_EQ(bridgeBadge(BridgeAnswer(json::parse(R"({"Connected":true,"PaperOk":true,"SerialNo":"AV1"})"))),
            (FiscalBadge{"Yazarkasa bağlı", BadgeLevel::GOOD, "AV1 · kağıt var"}));
  const PavoTerminal terminal{"10.0.0.9", 4567};
  // The Pavo badge shows host:port as the detail. A connected status is GOOD, and the two
  // unconnected texts give WARNING and BAD respectively.
  EXPECT_EQ(pavoBadge({true, "Pavo bağlı"}, terminal), (FiscalBadge{"Pavo bağlı", BadgeLevel::GOOD, "10.0.0.9:4567"}));
  EXPECT_EQ(pavoBadge({false, "Pavo eşleşmemiş"}, terminal).level, BadgeLevel::WARNING);
  EXPECT_EQ(pavoBadge({false, "Mağaza sunucusu (hub) yok"}, terminal).level, BadgeLevel::BAD);
}

TEST(BridgeTools, ConnectionSettingsAsSaved) {
  // The address and serial are trimmed, and the serial is upper-cased and cut to 12 characters.
  // Footer lines are trimmed, blanks are dropped and only four are kept. An empty port becomes
  // 59000.
  const auto body = bridgeConfigBody({" 192.168.1.20 ", "", " av0000012345678 ", {" Teşekkürler ", "", "  ", "b", "c", "d", "e"}});
  EXPECT_EQ(json::value(body), json::parse(R"({"Gmp3Address":"192.168.1.20","Gmp3Port":59000,"EcrSerialNo":"AV0000012345",
                                             "FooterLines":["Teşekkürler","b","c","d"]})"));
  // A port of "0" also falls back to 59000, while a given port is kept.
  EXPECT_EQ(bridgeConfigBody({"", "0", "", {}}).at("Gmp3Port"), 59000);
  EXPECT_EQ(bridgeConfigBody({"", "4000", "", {}}).at("Gmp3Port"), 4000);
}

TEST(BridgeTools, SectionProposedForATaxClass) {
  // Sections 2 and 3 share rate 2000, so the name decides between them.
  const auto sections = json::parse(R"([{"No":1,"Name":"Yemek","VatRateBp":1000},{"No":2,"Name":"Genel","VatRateBp":2000},
                                        {"No":3,"Name":"İçki grubu","VatRateBp":2000},{"No":4,"Name":"","VatRateBp":100}])").as_array();
  EXPECT_EQ(proposeSection("Alkollü İÇKİ", 2000, sections), 3); // first word, Turkish case-insensitive
  EXPECT_EQ(proposeSection("Tatlı", 2000, sections), 2);        // else the first of the rate
  EXPECT_EQ(proposeSection("Ekmek", 100, sections), 4);
  // No section has rate 0, so nothing is proposed.
  EXPECT_EQ(proposeSection("Kitap", 0, sections), std::nullopt);
}

} // namespace
} // namespace kuvel::fiscal
