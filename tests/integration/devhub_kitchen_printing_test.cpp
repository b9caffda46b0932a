// The hub's kitchen context, checks by business date, printing setup, slip designs and print jobs,
// through signed requests to a real development hub.
#include "support/devhub_fixture.h"

#include "base/base64.h"
#include "devhub/demo_catalog.h"
#include "domain/check_story.h"

#include <gtest/gtest.h>

using namespace kuvel;
using kuvel::test::Device;
using kuvel::test::Hub;
namespace json = boost::json;

namespace {

// as_object throws when the text is not a JSON object, which fails the test rather than sending a
// wrong payload.
json::object payload(const std::string& text) { return json::parse(text).as_object(); }

// Only the business date varies between checks. Display number 7 is what the order slip later
// renders as "SIPARIS 7".
json::object openOn(const std::string& businessDate) {
  return payload(R"({"businessDate":")" + businessDate + R"(","displayNumber":7,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":1})");
}

// A check with one line sent to the kitchen station as ticket "t1".
void sentCheck(Device& device, const std::string& checkId) {
  // The three events go up in one batch, in order: opened, line added, round sent. Ticket t1
  // routes line l1 to the demo kitchen station, which the kitchen-ticket print later resolves to
  // that station's printer.
  const auto kitchen = std::string(devhub::demo::kitchenStationId);
  device.upload({device.factory->create(checkId, "CHECK_OPENED", openOn("2026-12-12")),
                 device.factory->create(checkId, "LINES_ADDED", payload(R"({"lines":[)" + domain::testing::lineJson("l1", 12000, 2000) + "]}")),
                 device.factory->create(checkId, "ROUND_SENT", payload(R"({"roundId":"r1","roundNo":1,"lineIds":["l1"],"tickets":[{"ticketId":"t1","stationId":")" +
                                                                         kitchen + R"(","lineIds":["l1"]}]})"))});
}

// Reads the newest job by rowid and base64-decodes its stored bytes. It returns an empty string
// when there is no job or the text does not decode, so a later find() simply misses.
std::string lastJobBytes(Hub& hub) {
  SqliteStatement read(hub.store.db(), "SELECT bytes FROM print_jobs ORDER BY rowid DESC LIMIT 1");
  if (!read.step()) return {};
  const auto bytes = base64Decode(read.text(0));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

} // namespace

TEST(DevHubKitchen, ContextNamesStationsTablesAndStaffAndListsPrinterOnlyStations) {
  Hub hub;
  Device kds(hub, "KDS");
  auto context = kds.signedCall("GET", "/v1/kitchen-context");
  const auto kitchen = std::string(devhub::demo::kitchenStationId);
  EXPECT_EQ(context.at("stations").at(kitchen), "MUTFAK");
  EXPECT_EQ(context.at("staff").at("0192f5a0-de30-7000-8000-000000000701"), "Mehmet Yılmaz");
  EXPECT_EQ(context.at("thresholds"), json::parse(R"({"warnMinutes":5,"alertMinutes":8})"));
  // The list starts empty because no station is set to print-only output yet.
  EXPECT_EQ(context.at("printerOnly"), json::array{});
  EXPECT_EQ(static_cast<std::int64_t>(context.at("tables").as_object().size()), hub.count("SELECT COUNT(*) FROM floor_tables"));

  // The kitchen station prints only once it has a printer (the demo's kitchen printer).
  int status = 0;
  // Posting the kitchen station again, with PRINTER output, both renames it and puts it into
  // printerOnly in the next context.
  kds.signedCall("POST", "/v1/printing/station",
                 json::serialize(json::object{{"id", kitchen}, {"name", "Sıcak mutfak"}, {"stationType", "PREP"}, {"routeIds", json::array{"MUTFAK"}}, {"outputMode", "PRINTER"}}),
                 &status);
  ASSERT_EQ(status, 200);
  context = kds.signedCall("GET", "/v1/kitchen-context");
  EXPECT_EQ(context.at("printerOnly"), json::array{json::value(kitchen)});
  EXPECT_EQ(context.at("stations").at(kitchen), "Sıcak mutfak");
}

TEST(DevHubChecks, ChecksOfADateForTheDeviceOrTheStore) {
  Hub hub;
  Device pos(hub, "POS");
  Device kiosk(hub, "KIOSK");
  pos.upload({pos.factory->create("c-pos", "CHECK_OPENED", openOn("2026-12-12")), pos.factory->create("c-next-day", "CHECK_OPENED", openOn("2026-12-13"))});
  kiosk.upload({kiosk.factory->create("c-kiosk", "CHECK_OPENED", openOn("2026-12-12"))});

  const auto ids = [&](const std::string& query) {
    std::set<std::string> found;
    const auto answer = pos.signedCall("GET", "/v1/checks?" + query);
    for (const auto& check : answer.at("checks").as_array()) found.emplace(check.at("id").as_string());
    return found;
  };
  EXPECT_EQ(ids("date=2026-12-12&scope=DEVICE"), (std::set<std::string>{"c-pos"}));
  // With no scope given, only the caller's own check for that date comes back, as with DEVICE
  // scope.
  EXPECT_EQ(ids("date=2026-12-12"), (std::set<std::string>{"c-pos"}));
  EXPECT_EQ(ids("date=2026-12-12&scope=STORE"), (std::set<std::string>{"c-pos", "c-kiosk"}));
  EXPECT_EQ(ids("date=2026-12-13&scope=STORE"), (std::set<std::string>{"c-next-day"}));
  // A date not written as year-month-day, and an unknown scope value, are each refused with 400.
  for (const auto* query : {"date=12.12.2026", "date=2026-12-12&scope=ALL"}) {
    int status = 0;
    pos.signedCall("GET", std::string("/v1/checks?") + query, "", &status);
    EXPECT_EQ(status, 400) << query;
  }
}

TEST(DevHubPrinting, SetupStartsFromTheCatalogueAndFollowsChanges) {
  Hub hub;
  Device pos(hub, "POS");
  auto setup = pos.signedCall("GET", "/v1/printing/setup");
  // Four stations and three routes come from the catalogue before any change is made, and the
  // device list holds the calling device.
  EXPECT_EQ(setup.at("stations").as_array().size(), 4u);
  EXPECT_EQ(setup.at("routes").as_array().size(), 3u);
  EXPECT_EQ(setup.at("devices").at(0).at("id"), json::value(pos.id));

  int status = 0;
  // Setting a route's target to NONE shows up in the setup as notSent.
  pos.signedCall("POST", "/v1/printing/route", R"({"routeId":"BAR","target":"NONE"})", &status);
  EXPECT_EQ(status, 200);
  // A station posted with a null id gets its id from the hub, returned in the answer; route TATLI
  // then points at it.
  const auto added = pos.signedCall("POST", "/v1/printing/station", R"({"id":null,"name":"Tatlı tezgâhı","stationType":"PREP","routeIds":["TATLI"]})", &status);
  ASSERT_EQ(status, 200);
  const std::string newStation(added.at("id").as_string());
  setup = pos.signedCall("GET", "/v1/printing/setup");
  for (const auto& route : setup.at("routes").as_array()) {
    if (route.at("id") == "BAR") {
      EXPECT_EQ(route.at("notSent"), true);
    }
    if (route.at("id") == "TATLI") {
      EXPECT_EQ(route.at("stationId"), json::value(newStation));
    }
  }
  pos.signedCall("POST", "/v1/printing/station/remove", json::serialize(json::object{{"id", newStation}}), &status);
  EXPECT_EQ(status, 200);
  // Removing the station leaves its route in place with a null target, rather than deleting the
  // route.
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM printing_routes WHERE id = 'TATLI' AND target IS NULL"), 1);

  // Malformed requests are refused and change nothing.
  const std::pair<const char*, std::string> refused[] = {
      {"/v1/printing/printers", R"({"printer":{"id":null,"name":"Yeni","peripheralType":"RECEIPT_PRINTER","host":"yazici.local","port":9100,"paperWidthMm":80}})"},
      {"/v1/printing/printers", R"({"printer":{"id":null,"name":"Yeni","peripheralType":"RECEIPT_PRINTER","host":"10.0.0.5","port":9100,"paperWidthMm":90}})"},
      {"/v1/printing/stations", R"({"stationId":")" + std::string(devhub::demo::barStationId) + R"(","primaryPrinterId":null,"fallbackPrinterId":"demo-printer-receipt"})"},
      {"/v1/printing/station", R"({"name":"X","stationType":"PREP","routeIds":[]})"},
      {"/v1/printing/route", R"({"routeId":"BAR","target":"no-such-station"})"},
      {"/v1/printing/charset-test", R"({"host":"10.0.0.5","port":0,"paperWidthMm":80})"},
  };
  // The setup is snapshotted first. Every refused body gets 400, and the setup must still equal
  // the snapshot afterwards, so no refusal wrote anything.
  const auto before = pos.signedCall("GET", "/v1/printing/setup");
  for (const auto& [path, body] : refused) {
    pos.signedCall("POST", path, body, &status);
    EXPECT_EQ(status, 400) << path << " " << body;
  }
  EXPECT_EQ(pos.signedCall("GET", "/v1/printing/setup"), before);
}

TEST(DevHubPrinting, StoreTemplatesAreValidatedAndReturnToTheBrandsDesign) {
  Hub hub;
  Device pos(hub, "POS");
  int status = 0;
  // A template with an unclosed section is refused, and the message names the offending line.
  const auto refused = pos.signedCall("POST", "/v1/printing/templates", R"({"templateType":"ORDER_SLIP","body":"{{#items}}\n{{name}}"})", &status);
  EXPECT_EQ(status, 400);
  EXPECT_TRUE(refused.at("message").as_string().starts_with("Satır ")) << refused;

  // Fetches the list afresh on each call and returns the entry for that type, or a null value when
  // none is listed.
  const auto typeOf = [&](const char* type) {
    const auto answer = pos.signedCall("GET", "/v1/printing/templates");
    for (const auto& entry : answer.at("templates").as_array()) {
      if (entry.at("templateType") == type) return entry;
    }
    return json::value();
  };
  const auto brand = typeOf("ORDER_SLIP");
  EXPECT_EQ(brand.at("source"), "BRAND");
  pos.signedCall("POST", "/v1/printing/templates", R"({"templateType":"ORDER_SLIP","body":"SIPARIS {{displayNumber}}\n@cut"})", &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(typeOf("ORDER_SLIP").at("source"), "STORE");
  // A null body drops the store's override. The entry then equals the brand's, source included.
  pos.signedCall("POST", "/v1/printing/templates", R"({"templateType":"ORDER_SLIP","body":null})", &status);
  EXPECT_EQ(typeOf("ORDER_SLIP"), brand);
}

TEST(DevHubPrintJobs, SlipsRenderForTheDevicesPrinterOnlyOnceTheCheckIsThere) {
  Hub hub;
  Device pos(hub, "POS");
  int status = 0;
  // Printing a check the hub has not received yet gives 404, with a message asking the device to
  // retry shortly.
  auto answer = pos.signedCall("POST", "/v1/print", R"({"slipType":"ORDER_SLIP","checkId":"c1"})", &status);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(answer.at("message"), "Adisyon mağaza sunucusunda henüz yok; birkaç saniye sonra yeniden deneyin.");

  sentCheck(pos, "c1");
  answer = pos.signedCall("POST", "/v1/print", R"({"slipType":"ORDER_SLIP","checkId":"c1"})", &status);
  // The check now exists, but the device has no printer of its own, so the answer is 409
  // NO_PRINTER.
  EXPECT_EQ(status, 409);
  EXPECT_EQ(answer.at("error"), "NO_PRINTER");

  pos.signedCall("POST", "/v1/printing/printers",
                 json::serialize(json::object{{"printer", {{"id", nullptr}, {"name", "Kasa 1 yazıcısı"}, {"peripheralType", "RECEIPT_PRINTER"}, {"host", "192.168.1.60"},
                                                           {"port", 9100}, {"paperWidthMm", 80}, {"codepage", "cp857"}, {"deviceId", pos.id}, {"isActive", true}}}}),
                 &status);
  ASSERT_EQ(status, 200);
  // A store template makes the slip text predictable. Display number 7 from the opening payload
  // renders as "SIPARIS 7" in the job bytes.
  pos.signedCall("POST", "/v1/printing/templates", R"({"templateType":"ORDER_SLIP","body":"SIPARIS {{displayNumber}}\n@cut"})", &status);
  pos.signedCall("POST", "/v1/print", R"({"slipType":"ORDER_SLIP","checkId":"c1","reprint":true})", &status);
  EXPECT_EQ(status, 200);
  EXPECT_NE(lastJobBytes(hub).find("SIPARIS 7"), std::string::npos);

  // The kitchen ticket goes to its station's printer, with the ticket's lines.
  pos.signedCall("POST", "/v1/print", R"({"slipType":"KITCHEN_TICKET","checkId":"c1","ticketId":"t1"})", &status);
  EXPECT_EQ(status, 200);
  EXPECT_NE(lastJobBytes(hub).find("Line l1"), std::string::npos);
  // The ticket goes to the kitchen printer, not the device's receipt printer, and exactly one job
  // is stored for it.
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM print_jobs WHERE printerId = 'demo-printer-kitchen'"), 1);

  const std::string bad[] = {R"({"slipType":"SHIFT_REPORT"})", R"({"slipType":"CASH_QR_SLIP","checkId":"c1"})", R"({"slipType":"KITCHEN_TICKET","checkId":"c1"})",
                             R"({"slipType":"DAY_END_REPORT","businessDate":"23.10.2026"})", R"({"slipType":"ORDER_SLIP","checkId":"c1","reprint":"yes"})"};
  // The job count is taken before the bad requests. Each one is refused with 400, and the count
  // must be unchanged afterwards.
  const auto jobs = hub.count("SELECT COUNT(*) FROM print_jobs");
  for (const auto& body : bad) {
    pos.signedCall("POST", "/v1/print", body, &status);
    EXPECT_EQ(status, 400) << body;
  }
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM print_jobs"), jobs);
}

TEST(DevHubPrintJobs, RawBytesAreKeptOncePerJobKey) {
  Hub hub;
  Device kiosk(hub, "KIOSK");
  // The job key is the device id joined to a number. The data is five raw bytes, base64-encoded.
  const std::string body = R"({"key":")" + kiosk.id + R"(:1700000000000","data":")" + base64Encode(std::vector<std::uint8_t>{0x1B, 0x40, 'A', 'B', 'C'}) +
                           R"(","label":"Yazarkasa raporu"})";
  int status = 0;
  EXPECT_EQ(kiosk.signedCall("POST", "/v1/print/raw", body, &status).at("error"), "NO_PRINTER");
  EXPECT_EQ(status, 409);

  // This printer omits id, port and several other fields and is still accepted with 200.
  kiosk.signedCall("POST", "/v1/printing/printers",
                   json::serialize(json::object{{"printer", {{"name", "Kiosk yazıcısı"}, {"peripheralType", "RECEIPT_PRINTER"}, {"host", "192.168.1.61"},
                                                             {"paperWidthMm", 80}, {"deviceId", kiosk.id}}}}),
                   &status);
  ASSERT_EQ(status, 200);
  EXPECT_EQ(kiosk.signedCall("POST", "/v1/print/raw", body, &status).at("duplicate"), false);
  // Posting the same key again is reported as a duplicate, and only one row holds it. Its length
  // of 5 is the decoded byte count.
  EXPECT_EQ(kiosk.signedCall("POST", "/v1/print/raw", body, &status).at("duplicate"), true);
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM print_jobs WHERE label = 'Yazarkasa raporu' AND length = 5"), 1);

  // Data that does not decode as base64, or a body with no key, is refused with 400.
  kiosk.signedCall("POST", "/v1/print/raw", R"({"key":"k:2","data":"not base64!","label":"x"})", &status);
  EXPECT_EQ(status, 400);
  kiosk.signedCall("POST", "/v1/print/raw", R"({"data":"QUJD","label":"x"})", &status);
  EXPECT_EQ(status, 400);
}
