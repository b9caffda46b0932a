// The plumbing under every hub route call: reading the three outcomes from what the send function
// answers, converting a success, and refusing a bad request without sending it.
#include "support/loopback_server.h"
#include "sync/hub_requester.h"
#include "base/ids.h"
#include "sync/hub_api_customers.h"
#include "sync/hub_api_delivery.h"
#include "sync/hub_api_printing.h"
#include "sync/hub_api_shift.h"
#include "sync/hub_api_store.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;
namespace json = boost::json;

namespace {

// A send function that records the request and answers a fixed status and body text, read the
// way the signed requester reads it (null when the text is not JSON); no status means no answer.
struct FakeHub {
  // With no status, done gets nullopt, which the caller reads as no answer at all.
  std::optional<int> status;
  std::string body;
  std::vector<std::string> sent; // "METHOD path body"

  HubCaller caller() {
    return HubCaller([this](const std::string& method, const std::string& path, const std::string& requestBody, HubRequester::Done done) {
      sent.push_back(method + " " + path + (requestBody.empty() ? "" : " " + requestBody));
      if (!status) return done(std::nullopt);
      boost::system::error_code ec;
      // A parse failure becomes JSON null but keeps the status, so text that is not JSON reaches
      // the caller as null with its status.
      auto parsed = json::parse(body, ec);
      done(HubAnswer{*status, ec ? json::value(nullptr) : parsed});
    });
  }
};

// The fake answers before call returns, so result is set by then. If it is not, the expectation
// records a failure and NoHubAnswer stands in.
template <class T> HubResult<T> resultOf(std::function<void(HubDone<T>)> call) {
  std::optional<HubResult<T>> result;
  call([&](HubResult<T> r) { result = std::move(r); });
  EXPECT_TRUE(result.has_value()) << "the fake answers at once";
  return result ? std::move(*result) : HubResult<T>{NoHubAnswer{}};
}

} // namespace

TEST(HubCall, ReadsTheThreeOutcomesOfWhatComesBack) {
  struct Case {
    const char* what;
    std::optional<int> status;
    std::string body;
    std::variant<NoHubAnswer, HubRefusal, std::vector<ReportedCall>> expected;
  };
  // A 200 body must have the exact expected shape, or it counts as no answer, not as a refusal. A
  // refusal needs a JSON body; its message falls back to "Hub HTTP <status>" and its code to an
  // empty string.
  const std::vector<Case> cases{
      {"success", 200, R"({"calls":[{"seq":7,"phone":"05321234567","line":null,"receivedAt":"2026-03-01T10:00:00Z"}]})",
       std::vector<ReportedCall>{{7, "05321234567", std::nullopt, "2026-03-01T10:00:00Z"}}},
      {"no answer", std::nullopt, "", NoHubAnswer{}},
      {"a body that is not JSON", 200, "<html>bad gateway</html>", NoHubAnswer{}},
      {"a truncated body", 200, R"({"calls":[{"seq":7,"pho)", NoHubAnswer{}},
      {"a refusal that is not JSON either", 502, "Bad Gateway", NoHubAnswer{}},
      {"JSON of another shape", 200, R"({"calls":"none"})", NoHubAnswer{}},
      {"an entry without its number", 200, R"({"calls":[{"phone":"0532"}]})", NoHubAnswer{}},
      {"500 with a message", 500, R"({"error":"DB","message":"Veritabanı meşgul"})", HubRefusal{500, "Veritabanı meşgul", "DB"}},
      {"500 without a message", 500, R"({"error":"DB"})", HubRefusal{500, "Hub HTTP 500", "DB"}},
      {"an empty refusal object", 404, "{}", HubRefusal{404, "Hub HTTP 404", ""}},
  };
  for (const auto& c : cases) {
    FakeHub hub{c.status, c.body};
    StoreApi api(hub.caller());
    const auto result = resultOf<std::vector<ReportedCall>>([&](auto done) { api.callsAfter(3, done); });
    EXPECT_EQ(result.outcome, c.expected) << c.what;
    // The same GET goes out in every case, even those that yield no usable answer.
    EXPECT_EQ(hub.sent, std::vector<std::string>{"GET /v1/calls?after=3"}) << c.what;
  }
}

TEST(HubCall, PrintingRefusalsKeepTheErrorCodeAndUseThePrintingWording) {
  FakeHub hub{409, R"({"error":"NO_PRINTER"})"};
  PrintingApi api(hub.caller());
  const auto result = resultOf<Accepted>([&](auto done) { api.print(OrderSlipPrint{"check-1", std::nullopt, true}, done); });
  // The printing API words its fallback as "Hata (409)" rather than "Hub HTTP 409", and it keeps
  // the NO_PRINTER code.
  EXPECT_EQ(result.outcome, (std::variant<NoHubAnswer, HubRefusal, Accepted>{HubRefusal{409, "Hata (409)", "NO_PRINTER"}}));
  // The absent optional second field does not appear in the body.
  EXPECT_EQ(hub.sent, std::vector<std::string>{R"(POST /v1/print {"slipType":"ORDER_SLIP","checkId":"check-1","reprint":true})"});
}

TEST(HubCall, ABadRequestIsRefusedOnTheDeviceAndNothingIsSent) {
  FakeHub hub{200, "{}"};
  // Fifty-one entries, one more than the 50 the refusal message allows.
  const std::vector<CallToReport> tooMany(51, CallToReport{"05321234567", std::nullopt, "2026-03-01T10:00:00Z"});
  struct Case {
    const char* what;
    std::function<void(HubDone<Accepted>)> call;
    std::string message;
  };
  StoreApi store(hub.caller());
  PrintingApi printing(hub.caller());
  DeliveryApi delivery(hub.caller());
  const std::vector<Case> cases{
      {"51 calls", [&](auto done) { store.reportCalls("cid", tooMany, done); }, "En fazla 50 arama gönderilebilir."},
      {"a short phone", [&](auto done) { store.reportCalls("cid", {{"05", std::nullopt, "t"}}, done); }, "Telefon numarası 3–20 karakter olmalı."},
      {"an unknown fiscal kind", [&](auto done) { store.reportFiscalStatus({"INPOS"}, done); }, "Mali cihaz türü geçersiz."},
      {"a fall-back printer without a primary", [&](auto done) { printing.setStationPrinters({"s1", std::nullopt, "p2"}, done); },
       "Yedek yazıcı için önce ana yazıcıyı seçin."},
      {"a day-end report of a bad date", [&](auto done) { printing.print(DayEndReportPrint{"2026-13-01"}, done); }, "İş günü geçersiz."},
      {"declining without a reason", [&](auto done) { delivery.decide(newId(), {false}, done); }, "Red nedeni geçersiz."},
  };
  for (const auto& c : cases) {
    const auto result = resultOf<Accepted>(c.call);
    ASSERT_NE(result.refusal(), nullptr) << c.what;
    // A refusal made on the device has status 0 and an empty code, which sets it apart from any
    // HTTP refusal.
    EXPECT_EQ(*result.refusal(), (HubRefusal{0, c.message, ""})) << c.what;
  }
  // Nothing was sent in any case: each check runs before the send function is called.
  EXPECT_TRUE(hub.sent.empty());
}

TEST(HubCall, AmountsMinutesAndCountsAreCheckedWithTheHubsLimits) {
  FakeHub hub{200, "{}"};
  DeliveryApi delivery(hub.caller());
  // A BUSY_ON extra time of 3 minutes is below the range of 5 to 90.
  const auto busy = resultOf<json::array>([&](auto done) { delivery.control({"BUSY_ON", "yemeksepeti", 3}, done); });
  EXPECT_EQ(busy.refusal()->message, "Ek süre (dakika) 5 ile 90 arasında olmalı.");
  ShiftApi shifts(hub.caller());
  // 100,000,001 is one above the upper bound of the amount.
  auto movement = resultOf<Shift>([&](auto done) { shifts.movement({"PAY_OUT", 100'000'001, "Tedarikçi ödemesi"}, done); });
  EXPECT_EQ(movement.refusal()->message, "Tutar 1 ile 100.000.000 arasında olmalı.");
  // "  x  " trims to one character, which is below the minimum of 2.
  movement = resultOf<Shift>([&](auto done) { shifts.movement({"PAY_IN", 500, "  x  "}, done); });
  EXPECT_EQ(movement.refusal()->message, "Açıklama 2–120 karakter olmalı.") << "the reason is trimmed first";
  // A count of 100,001 is one above the 100,000 limit.
  const auto closing = resultOf<Shift>([&](auto done) { shifts.close(std::nullopt, {{"20000", 100'001}}, done); });
  EXPECT_EQ(closing.refusal()->message, "Adet 0 ile 100.000 arasında olmalı.");
  EXPECT_TRUE(hub.sent.empty());
}

TEST(HubCall, QueryValuesAreEncoded) {
  FakeHub hub{200, R"({"customers":[]})"};
  CustomersApi customers(hub.caller());
  resultOf<json::array>([&](auto done) { customers.byPhone("+90 532&x=1", done); });
  resultOf<json::array>([&](auto done) { customers.search("Çağrı Öz", done); });
  // +, space, & and = are percent-encoded, so the phone value cannot add a second query parameter.
  // Non-ASCII letters go out as their UTF-8 bytes, each percent-encoded.
  EXPECT_EQ(hub.sent, (std::vector<std::string>{"GET /v1/customers?phone=%2B90%20532%26x%3D1", "GET /v1/customers?q=%C3%87a%C4%9Fr%C4%B1%20%C3%96z"}));
}

TEST(HubCall, ABodyCutShortOnTheWireIsNoAnswer) {
  test::LoopbackServer server([](int fd) {
    test::readHttpRequest(fd);
    // The head has no Content-Length, and the JSON stops mid-object. The connection closes when
    // the handler returns, which ends the body there.
    test::writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"staff\":[{\"id\":\"u1\",");
  });
  boost::asio::io_context io;
  HttpClient http(io);
  SystemClock clock;
  // The requester signs with a freshly generated Ed25519 key; the loopback handler does not look
  // at the signature.
  HubRequester requester(http, clock, "device-1", *Ed25519Signer::fromPkcs8(generateEd25519().privatePkcs8));
  StoreApi api(HubCaller([&](const std::string& method, const std::string& path, const std::string& body, HubRequester::Done done) {
    // url("") is the bare base address; the route path is passed to the requester separately.
    requester.request(server.url(""), method, path, body, std::move(done));
  }));
  std::optional<HubResult<StaffRoster>> result;
  api.staff([&](HubResult<StaffRoster> r) { result = std::move(r); });
  while (!result && io.run_one_for(std::chrono::seconds(5))) {
  }
  ASSERT_TRUE(result.has_value());
  // A body that ends in the middle of its JSON is reported as not answered, neither success nor
  // refusal.
  EXPECT_FALSE(result->answered());
}
