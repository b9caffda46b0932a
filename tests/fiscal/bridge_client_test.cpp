/*
 * Tests the client and transport that talk HTTP to the hardware bridge, and the rule that picks
 * which bridge URL a page uses. FakeBridge stands in for the HTTP layer: it records each
 * ClientRequest and keeps its completion, so a test can answer or fail the newest call later,
 * while SimulatedTime drives the time-outs. BridgeClient turns bridge failures into Turkish texts
 * and hands successful bodies back as parsed JSON. InposTransport instead returns every HTTP
 * status as a reply and fails only on a time-out or transport error. Both take a BridgeLink built
 * from an endpoint, the fake's http() and the simulated clock.
 */
#include "fiscal/bridge_client.h"
#include "fiscal/bridge_endpoint.h"
#include "fiscal/inpos_transport.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

namespace kuvel::fiscal {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// A bridge that keeps each request and answers when the test says.
struct FakeBridge {
  std::vector<ClientRequest> requests;
  std::vector<HttpDone> pending;
  // The returned function captures this, so the FakeBridge must outlive any client holding it; in
  // the fixture, bridge is declared before client and so is built first and destroyed last.
  BridgeHttp http() {
    return [this](ClientRequest request, HttpDone done) {
      requests.push_back(std::move(request));
      pending.push_back(std::move(done));
    };
  }
  // Only the newest pending request is answered; earlier completions stay stored but unused, so
  // the tests make one call at a time before answering.
  void answer(int status, std::string body) { pending.back()(ClientResponse{status, std::move(body)}, ""); }
  void fail(std::string error) { pending.back()(std::nullopt, std::move(error)); }
};

struct BridgeClientTest : ::testing::Test {
  SimulatedTime time;
  FakeBridge bridge;
  BridgeClient client{BridgeLink{{"http://192.168.1.20:8790", "tok"}, bridge.http(), &time}};
  std::optional<BridgeAnswer> answer;
  // Each call gets a fresh completion that writes into the shared answer, so a loop must reset
  // answer before each case to tell a missing reply from a stale one.
  BridgeDone keep() {
    return [this](BridgeAnswer a) { answer = std::move(a); };
  }
  // If the answer holds JSON, std::get throws, so this helper is only for cases that expect a
  // failure.
  std::string error() const { return answer ? std::get<BridgeError>(*answer).message : "no answer"; }
};

TEST_F(BridgeClientTest, FailuresReadAsTurkishTexts) {
  struct Case {
    const char* name;
    int status; // 0: no answer
    const char* body;
    const char* message;
  };
  // The rows cover how the text is chosen: a fixed text for 401 whatever the body says, the
  // bridge's own message when the body has one, the register error added in brackets, and a
  // generic text with the status when the body has no message or is not JSON.
  const Case cases[] = {
      {"not reached", 0, "", "Donanım köprüsüne ulaşılamadı: Donanım köprüsü (HardwareBridge) bu bilgisayarda çalışıyor mu?"},
      {"wrong token", 401, R"({"message":"unauthorized"})", "Köprü anahtarı yanlış."},
      {"message of the bridge", 500, R"({"message":"Yazarkasa meşgul"})", "Yazarkasa meşgul"},
      {"register error", 409, R"({"message":"Z gerekli","ecrError":"Z_REQUIRED"})", "Z gerekli [Z_REQUIRED]"},
      {"status only", 503, "Service Unavailable", "Köprü hatası (503)"},
      {"status and register error", 400, R"({"ecrError":"PAPER"})", "Köprü hatası (400) [PAPER]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer.reset();
    client.info(keep());
    if (c.status == 0) bridge.fail("connection refused");
    else bridge.answer(c.status, c.body);
    EXPECT_EQ(error(), c.message);
  }
  // After the failure cases, a 200 answer comes back as the parsed body rather than as text.
  client.info(keep());
  bridge.answer(200, R"({"Connected":true})");
  EXPECT_EQ(std::get<json::value>(*answer), json::parse(R"({"Connected":true})"));
}

TEST_F(BridgeClientTest, TimeOutsNameTheirSecondsAndDropLateAnswers) {
  struct Case {
    const char* name;
    std::function<void(BridgeDone)> call;
    std::chrono::seconds limit;
  };
  // Light calls time out after 15 seconds; report and journal copies get 120 seconds.
  const Case cases[] = {
      {"info", [&](BridgeDone d) { client.info(std::move(d)); }, 15s},
      {"card application", [&](BridgeDone d) { client.openCardApp(true, std::move(d)); }, 15s},
      {"X report", [&](BridgeDone d) { client.xReport(std::move(d)); }, 120s},
      {"report copy", [&](BridgeDone d) { client.report("Z", 4, std::move(d)); }, 120s},
      {"journal copy", [&](BridgeDone d) { client.eruCopy(1, 4, 12, std::move(d)); }, 120s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer.reset();
    c.call(keep());
    // One millisecond short of the limit nothing has arrived; the next millisecond fires the
    // time-out, whose text names the limit in seconds.
    time.advance(c.limit - 1ms);
    EXPECT_FALSE(answer);
    time.advance(1ms);
    EXPECT_EQ(error(), "Donanım köprüsü " + std::to_string(c.limit.count()) +
                           " sn içinde cevap vermedi. Köprü ya da yazarkasa takılmış olabilir; cihazı ve köprüyü kontrol edin.");
    answer.reset();
    // An answer that arrives after the time-out must not reach the caller a second time.
    bridge.answer(200, "{}");
    EXPECT_FALSE(answer) << "a late answer came through";
  }
  // Every timer started in the loop has fired or been cleared, so none is left on the clock.
  EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(BridgeClientTest, RequestsCarryTheTokenAndABodyOnlyWhereThereIsOne) {
  // The GET carries its arguments in the query string and the POST carries a JSON body; only the
  // POST adds a content-type header.
  client.report("Z", 7, keep());
  client.printRaw("Fiş", std::vector<std::uint8_t>{0x1b, 0x40}, keep());
  ASSERT_EQ(bridge.requests.size(), 2u);
  const auto& get = bridge.requests[0];
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.url, "http://192.168.1.20:8790/report?kind=Z&z=7");
  EXPECT_EQ(get.headers, (std::vector<std::pair<std::string, std::string>>{{"authorization", "Bearer tok"}}));
  EXPECT_TRUE(get.body.empty());
  const auto& post = bridge.requests[1];
  EXPECT_EQ(post.url, "http://192.168.1.20:8790/print");
  EXPECT_EQ(post.headers, (std::vector<std::pair<std::string, std::string>>{{"authorization", "Bearer tok"}, {"content-type", "application/json"}}));
  // The printer name and the bytes go into the JSON body under "printer" and "data"; the expected
  // text pins how the two bytes are encoded.
  EXPECT_EQ(json::parse(post.body), json::parse(R"({"printer":"Fiş","data":"G0A="})"));
}

// Unlike BridgeClient, the transport treats an HTTP error status as an ordinary reply.
TEST(InposTransport, EveryStatusComesBackAndOnlyTimeOutsAndTransportFail) {
  SimulatedTime time;
  FakeBridge bridge;
  InposTransport transport(BridgeLink{{"http://127.0.0.1:8790", ""}, bridge.http(), &time});
  std::optional<std::variant<BridgeReply, domain::DeviceFailure>> outcome;
  auto keep = [&](auto o) { outcome = std::move(o); };

  transport.request("POST", "/sale", json::object{}, keep);
  // A 500 whose body is not JSON still comes back as a reply, with a null body.
  bridge.answer(500, "<html>");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<BridgeReply>(*outcome).status, 500);
  EXPECT_TRUE(std::get<BridgeReply>(*outcome).body.is_null());

  // The limit depends on the path: 90 s for /sale, 15 s for /info and 120 s for /z-report.
  // Advancing by exactly the limit fires the time-out, and the failure text names the path.
  for (auto [path, limit] : {std::pair{"/sale", 90s}, std::pair{"/info", 15s}, std::pair{"/z-report", 120s}}) {
    outcome.reset();
    transport.request("GET", path, std::nullopt, keep);
    time.advance(limit);
    ASSERT_TRUE(outcome) << path;
    EXPECT_EQ(std::get<domain::DeviceFailure>(*outcome).message,
              "Donanım köprüsü " + std::to_string(limit.count()) + " sn içinde cevap vermedi (" + path + ")");
  }
  outcome.reset();
  transport.request("GET", "/info", std::nullopt, keep);
  // A transport error text is passed on unchanged as the failure message.
  bridge.fail("Connection refused");
  EXPECT_EQ(std::get<domain::DeviceFailure>(*outcome).message, "Connection refused");
}

TEST(BridgeEndpoint, LoopbackBridgeOfAPageFromAnotherMachineIsReachedThroughThePage) {
  struct Case {
    const char* url;
    const char* page;
    const char* used;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8790", "http://192.168.1.10:8080", "http://192.168.1.10:8080/hardware-bridge"},
      {"http://localhost:8790", "https://kasa.local", "https://kasa.local/hardware-bridge"},
      {"http://LOCALHOST:8790", "http://10.0.0.5", "http://10.0.0.5/hardware-bridge"},
      {"http://[::1]:8790", "http://10.0.0.5:81", "http://10.0.0.5:81/hardware-bridge"},
      {"http://127.0.0.1:8790", "http://127.0.0.1:5173", "http://127.0.0.1:8790"},
      {"http://127.0.0.1:8790", "http://localhost:5173", "http://127.0.0.1:8790"},
      {"http://127.0.0.1:8790", "http://[::1]:5173", "http://127.0.0.1:8790"},
      {"http://192.168.1.20:8790", "http://192.168.1.10:8080", "http://192.168.1.20:8790"},
  };
  for (const auto& c : cases) EXPECT_EQ(bridgeUrlForPage(c.url, c.page), c.used) << c.url << " from " << c.page;
  // Surrounding spaces and every trailing slash are removed.
  EXPECT_EQ(cleanBridgeUrl("  http://10.0.0.2:8790/// "), "http://10.0.0.2:8790");
}

} // namespace
} // namespace kuvel::fiscal
