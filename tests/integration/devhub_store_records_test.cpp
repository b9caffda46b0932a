// The hub's caller-ID calls, fiscal status reports, log view and kiosk own settings and pictures,
// through signed requests to a real development hub.
#include "support/devhub_fixture.h"

#include "base/base64.h"

#include <gtest/gtest.h>

using namespace kuvel;
using kuvel::test::Device;
using kuvel::test::Hub;
namespace json = boost::json;

namespace {

// Builds a batch of `count` calls from one phone, all on line "1" with source "cid". The seconds
// digit of `receivedAt` is `i % 10`, so it stays one digit: call 12 gets second 02.
std::string callsBody(int count, const std::string& phone = "05321234567") {
  json::array calls;
  for (int i = 0; i < count; ++i) calls.push_back({{"phone", phone}, {"line", "1"}, {"receivedAt", "2026-10-23T09:00:0" + std::to_string(i % 10) + "Z"}});
  return json::serialize(json::object{{"source", "cid"}, {"calls", calls}});
}

} // namespace

TEST(DevHubCalls, CallsComeBackInArrivalOrderAfterACursor) {
  Hub hub;
  Device pos(hub, "POS");
  int status = 0;
  // Two calls in one batch, then a third call in a second batch that has a null line.
  pos.signedCall("POST", "/v1/calls", callsBody(2), &status);
  ASSERT_EQ(status, 200);
  pos.signedCall("POST", "/v1/calls", R"({"source":"cid","calls":[{"phone":"02161112233","line":null,"receivedAt":"2026-10-23T09:01:00Z"}]})", &status);
  // Cursor 0 returns every stored call.
  const auto all = pos.signedCall("GET", "/v1/calls?after=0").at("calls").as_array();
  ASSERT_EQ(all.size(), 3u);
  // `seq` grows in arrival order across batches.
  EXPECT_LT(all[0].at("seq").as_int64(), all[1].at("seq").as_int64());
  // A stored call comes back exactly as posted plus its `seq`, with the null line included.
  EXPECT_EQ(all[2], json::parse(R"({"seq":)" + std::to_string(all[2].at("seq").as_int64()) +
                               R"(,"phone":"02161112233","line":null,"receivedAt":"2026-10-23T09:01:00Z"})"));
  // `after` takes the second call's `seq` and returns only calls with a greater one, here the
  // third.
  const auto later = pos.signedCall("GET", "/v1/calls?after=" + std::to_string(all[1].at("seq").as_int64())).at("calls").as_array();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].at("phone"), "02161112233");
}

TEST(DevHubCalls, RefusesMalformedBatchesWhole) {
  Hub hub;
  Device pos(hub, "POS");
  // Each body breaks one limit. The last holds one acceptable call followed by a bad one, and the
  // whole batch is refused.
  const std::string cases[] = {
      callsBody(51),                                                                 // more than 50
      callsBody(1, "12"),                                                            // phone too short
      R"({"source":"","calls":[]})",                                                 // empty source
      R"({"source":"cid","calls":[{"phone":"05321234567","line":"12345678901","receivedAt":"x"}]})", // line over 10
      R"({"source":"cid","calls":[{"phone":"05321234567","receivedAt":"x"},{"phone":5}]})",          // one bad call spoils the batch
  };
  for (const auto& body : cases) {
    int status = 0;
    const auto answer = pos.signedCall("POST", "/v1/calls", body, &status);
    EXPECT_EQ(status, 400) << body;
    EXPECT_FALSE(answer.at("message").as_string().empty());
  }
  // The calls table is still empty, so no refused batch stored even part of itself.
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM calls"), 0);
  int status = 0;
  // A negative cursor is refused with 400.
  pos.signedCall("GET", "/v1/calls?after=-1", "", &status);
  EXPECT_EQ(status, 400);
}

TEST(DevHubFiscalReport, KeepsTheLatestReportPerDeviceAndRefusesBadOnes) {
  Hub hub;
  Device pos(hub, "POS");
  // A report with every section filled in.
  const std::string good =
      R"({"kind":"PAVO_REST","serial":"PAV86P014143","model":"N86","software":"1.2","connection":{"host":"192.168.1.9","port":4567},)"
      R"("options":{"receiptWidth":"58mm","merchantCopy":true,"tsmMode":null},"status":{"connected":true,"paired":false,"message":null},)"
      R"("capabilities":{"cards":true},"appVersion":"0.1.0"})";
  int status = 0;
  pos.signedCall("POST", "/v1/fiscal/report", good, &status);
  EXPECT_EQ(status, 200);
  // A second report from the same device, of kind NONE with null sections, replaces the first, so
  // one row remains.
  pos.signedCall("POST", "/v1/fiscal/report", R"({"kind":"NONE","serial":null,"model":null,"software":null,"connection":null,"options":null,"status":null,"capabilities":null,"appVersion":"0.1.0"})", &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM fiscal_reports"), 1);

  // Cases: an unknown kind, a 41-character serial, a connection of another shape, a 41-character
  // tsmMode, a status lacking paired and message, a 301-character message, and capabilities given
  // as an array.
  const std::string bad[] = {
      R"({"kind":"OTHER"})",
      R"({"kind":"GMP3","serial":")" + std::string(41, 'A') + R"("})",
      R"({"kind":"GMP3","connection":{"bridge":{"url":"x"}}})",
      R"({"kind":"GMP3","options":{"tsmMode":")" + std::string(41, 'x') + R"("}})",
      R"({"kind":"GMP3","status":{"connected":true}})",
      R"({"kind":"GMP3","status":{"connected":true,"paired":true,"message":")" + std::string(301, 'm') + R"("}})",
      R"({"kind":"GMP3","capabilities":[1]})",
  };
  for (const auto& body : bad) {
    pos.signedCall("POST", "/v1/fiscal/report", body, &status);
    EXPECT_EQ(status, 400) << body;
  }
  // The single stored row is still the NONE report, so no refused report overwrote it.
  SqliteStatement kept(hub.store.db(), "SELECT report FROM fiscal_reports");
  ASSERT_TRUE(kept.step());
  EXPECT_EQ(json::parse(kept.text(0)).at("kind"), "NONE");
}

TEST(DevHubLogView, ShowsTheDevicesOwnOrTheStoresEntriesNewestFirst) {
  Hub hub;
  Device pos(hub, "POS");
  // A kiosk in the same store logs one ERROR entry; it appears only in STORE scope.
  Device kiosk(hub, "KIOSK");
  pos.signedCall("POST", "/v1/logs", R"({"entries":[{"id":"l1","level":"INFO","message":"Açıldı","occurredAt":"2026-10-23T09:00:00Z"},)"
                                     R"({"id":"l2","level":"WARN","message":"Yazıcı yok","occurredAt":"2026-10-23T09:05:00Z"},)"
                                     R"({"id":"l3","level":"ERROR","message":"Çöktü","occurredAt":"2026-10-23T09:06:00Z"}]})");
  kiosk.signedCall("POST", "/v1/logs", R"({"entries":[{"id":"k1","level":"ERROR","message":"Kiosk hatası","occurredAt":"2026-10-23T09:10:00Z"}]})");

  // Collects the entry ids of the log view in the order the hub returns them.
  const auto ids = [&](const std::string& query) {
    std::vector<std::string> found;
    const auto answer = pos.signedCall("GET", "/v1/logs/view?" + query);
    for (const auto& entry : answer.at("logs").as_array()) found.emplace_back(entry.at("id").as_string());
    return found;
  };
  // DEVICE scope shows only the POS's own entries, newest `occurredAt` first. `problemsOnly` keeps
  // WARN and ERROR and drops INFO.
  EXPECT_EQ(ids("scope=DEVICE&problemsOnly=false"), (std::vector<std::string>{"l3", "l2", "l1"}));
  EXPECT_EQ(ids("scope=DEVICE&problemsOnly=true"), (std::vector<std::string>{"l3", "l2"}));
  // STORE scope adds the kiosk's entry, which comes first because it is the newest.
  EXPECT_EQ(ids("scope=STORE&problemsOnly=true"), (std::vector<std::string>{"k1", "l3", "l2"}));
  int status = 0;
  // A scope other than DEVICE or STORE is refused with 400.
  pos.signedCall("GET", "/v1/logs/view?scope=ALL", "", &status);
  EXPECT_EQ(status, 400);
}

TEST(DevHubKioskOwn, OwnValuesLayOverTheStoresAndBadOnesChangeNothing) {
  Hub hub;
  Device kiosk(hub, "KIOSK");
  // A fresh kiosk has no own values. Each setting reports its own value (null) beside the store's
  // value (5 seconds here).
  auto own = kiosk.signedCall("GET", "/v1/kiosk/own");
  EXPECT_TRUE(own.at("own").is_null());
  EXPECT_TRUE(own.at("storeLook").is_object());
  EXPECT_TRUE(own.at("settings").at("kiosk.success_seconds").at("own").is_null());
  EXPECT_EQ(own.at("settings").at("kiosk.success_seconds").at("store"), 5);

  int status = 0;
  // Sets two own settings and no look, and is accepted.
  kiosk.signedCall("POST", "/v1/kiosk/own", R"({"look":null,"settings":{"kiosk.success_seconds":10,"kiosk.table_tent":"REQUIRED"}})", &status);
  ASSERT_EQ(status, 200);
  // Cases: a value out of its range; a key that is not a kiosk setting, which spoils the body even
  // though its other value is valid; slides that are not a list; and an empty body.
  const std::string bad[] = {
      R"({"settings":{"kiosk.success_seconds":1000}})",                           // out of its range
      R"({"settings":{"kiosk.success_seconds":3,"hub.url":"http://x"}})",           // not a kiosk's own setting
      R"({"look":{"slides":"not a list"}})",
      R"({})",
  };
  for (const auto& body : bad) {
    kiosk.signedCall("POST", "/v1/kiosk/own", body, &status);
    EXPECT_EQ(status, 400) << body;
  }
  // The values from the accepted post survive all the refusals.
  own = kiosk.signedCall("GET", "/v1/kiosk/own");
  EXPECT_EQ(own.at("settings").at("kiosk.success_seconds").at("own"), 10);
  EXPECT_EQ(own.at("settings").at("kiosk.table_tent").at("own"), "REQUIRED");
  // Another kiosk keeps the store's values.
  Device other(hub, "KIOSK");
  // Own values belong to the device that set them, so a second kiosk still sees null.
  EXPECT_TRUE(other.signedCall("GET", "/v1/kiosk/own").at("settings").at("kiosk.success_seconds").at("own").is_null());
  // null returns a key to the store's value.
  kiosk.signedCall("POST", "/v1/kiosk/own", R"({"settings":{"kiosk.success_seconds":null}})", &status);
  // After null is posted, the key reports no own value again.
  EXPECT_TRUE(kiosk.signedCall("GET", "/v1/kiosk/own").at("settings").at("kiosk.success_seconds").at("own").is_null());
}

TEST(DevHubKioskOwn, PicturesAreCheckedByTheirBytesServedBackAndFitTheLook) {
  Hub hub;
  Device kiosk(hub, "KIOSK");
  // Only the leading bytes of a JPEG. The GIF case below shows that the bytes, not the declared
  // mime, decide whether a picture is accepted.
  const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
  int status = 0;
  // The picture is sent as base64 inside JSON. The answer gives a URL, which the kiosk's library
  // then lists.
  const auto uploaded = kiosk.signedCall("POST", "/v1/kiosk/own/image", json::serialize(json::object{{"mime", "image/jpeg"}, {"data", base64Encode(jpeg)}}), &status);
  ASSERT_EQ(status, 200);
  const std::string url(uploaded.at("url").as_string());
  EXPECT_EQ(kiosk.signedCall("GET", "/v1/kiosk/own").at("library"), json::array{json::value(url)});

  // The look takes it as a welcome picture.
  kiosk.signedCall("POST", "/v1/kiosk/own", json::serialize(json::object{{"look", json::object{{"slides", json::array{json::value(url)}}}}}), &status);
  EXPECT_EQ(status, 200) << url;

  // The picture comes back byte for byte to a page's picture element, which signs nothing (not
  // JSON, so read it through the plain client).
  std::optional<ClientResponse> answer;
  // A plain GET with no signature or headers. The callback stores the response, and `runUntil`
  // drives the io loop until it arrives.
  hub.client.send({"GET", hub.base + url, {}, ""}, [&](std::optional<ClientResponse> r, std::string) { answer = std::move(r); });
  test::runUntil(hub.io, [&] { return answer.has_value(); });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // The body must equal the uploaded bytes exactly.
  EXPECT_EQ(answer->body, std::string(jpeg.begin(), jpeg.end()));

  const std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 0, 0};
  // Refused cases: GIF bytes declared as JPEG, data that is not base64, and a body one byte over 4
  // MiB that also has no mime.
  const std::string refused[] = {json::serialize(json::object{{"mime", "image/jpeg"}, {"data", base64Encode(gif)}}), R"({"mime":"image/png","data":"@@@"})",
                                 json::serialize(json::object{{"data", base64Encode(std::vector<std::uint8_t>(4 * 1024 * 1024 + 1, 0xFF))}})};
  for (const auto& body : refused) {
    kiosk.signedCall("POST", "/v1/kiosk/own/image", body, &status);
    EXPECT_EQ(status, 400);
  }
  // Only the first picture was stored; none of the refused ones added a row.
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM kiosk_images"), 1);
}
