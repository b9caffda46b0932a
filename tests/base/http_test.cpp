/*
 * Tests the HTTP server and client against each other on one loopback io_context. Any status
 * reaches the caller, a response may be held and given later, and a silent server times out. An
 * exception in the answer handler does not bring a second answer. WebSocket upgrades open only
 * where the upgrade function allows and then carry messages both ways, and a non-loopback listen
 * address is refused.
 */
#include "base/http_client.h"
#include "base/http_server.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

using namespace kuvel;
using namespace std::chrono_literals;

namespace {

// A server and a client on one io_context, run until the test's exchange is over.
struct Loopback {
  boost::asio::io_context io;
  // Responders for /later requests, kept so a test can answer them after the handler has returned.
  std::vector<HttpServer::Respond> held;
  HttpServer server{io,
                    [this](ServerRequest request, HttpServer::Respond respond) {
                      if (request.target == "/later") return held.push_back(std::move(respond));
                      // /never gets no answer at all, so only the client's time limit ends that
                      // request.
                      if (request.target == "/never") return;
                      if (request.target.starts_with("/echo")) {
                        // The body joins method, target, the x-device-id header and the request
                        // body with spaces, e.g. POST /echo?a=1 pos-1 {"n":1}.
                        return respond({200, "application/json", request.method + " " + request.target + " " + request.header("x-device-id") + " " + request.body});
                      }
                      respond({404, "application/json", R"({"message":"yok"})"});
                    },
                    [](const ServerRequest& request) {
                      Upgrade upgrade;
                      if (request.target != "/v1/stream?ok=1") {
                        // Any other target is refused with 401 and gets no onOpen or onMessage.
                        upgrade.refuseStatus = 401;
                        return upgrade;
                      }
                      // The peer exists only once the socket opens, but onMessage is built now, so
                      // both lambdas share this holder, which onOpen fills.
                      auto peer = std::make_shared<std::shared_ptr<WebSocketPeer>>();
                      upgrade.onOpen = [peer](std::shared_ptr<WebSocketPeer> p) {
                        *peer = p;
                        p->send("hello");
                      };
                      upgrade.onMessage = [peer](std::string text) { (*peer)->send("echo " + text); };
                      return upgrade;
                    }};
  HttpClient client{io};
  std::string base;

  // Port 0 lets the system pick a free port; listen returns it and base is built from it.
  Loopback() { base = "http://127.0.0.1:" + std::to_string(server.listen("127.0.0.1", 0)); }

  std::optional<ClientResponse> send(ClientRequest request) {
    std::optional<ClientResponse> answer;
    bool done = false;
    client.send(std::move(request), [&](std::optional<ClientResponse> response, std::string) {
      answer = std::move(response);
      done = true;
    });
    // run_one_for returns 0 once 5 s pass with no handler run, so a lost callback ends the loop
    // with answer empty instead of hanging.
    while (!done && io.run_one_for(5s)) {
    }
    return answer;
  }
};

} // namespace

TEST(Http, RequestsGetTheirAnswersWhateverTheStatus) {
  Loopback loop;
  auto echo = loop.send({"POST", loop.base + "/echo?a=1", {{"x-device-id", "pos-1"}}, R"({"n":1})"});
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->status, 200);
  EXPECT_EQ(echo->body, R"(POST /echo?a=1 pos-1 {"n":1})");
  auto missing = loop.send({"GET", loop.base + "/nothing"});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, R"({"message":"yok"})");
}

TEST(Http, AnAnswerMayComeLaterAndASilentServerTimesOut) {
  Loopback loop;
  // Answers the held request once the server holds it.
  std::function<void()> answerWhenHeld = [&] {
    // Reposts itself until the server's handler has stored the responder, which happens only once
    // the request has arrived.
    if (loop.held.empty()) return boost::asio::post(loop.io, answerWhenHeld);
    loop.held.front()({200, "text/plain", "at last"});
  };
  boost::asio::post(loop.io, answerWhenHeld);
  auto later = loop.send({"GET", loop.base + "/later"});
  ASSERT_TRUE(later);
  EXPECT_EQ(later->body, "at last");
  // The fifth field gives a 200 ms limit; with /never unanswered, the request ends with no
  // response.
  EXPECT_FALSE(loop.send({"GET", loop.base + "/never", {}, {}, 200ms}));
  // An ftp URL also yields no response rather than an exception.
  EXPECT_FALSE(loop.send({"GET", "ftp://127.0.0.1/"}));
}

TEST(Http, EachRequestIsAnsweredOnceEvenWhenTheAnswersHandlerThrows) {
  Loopback loop;
  int answered = 0;
  loop.client.send({"GET", loop.base + "/echo"}, [&](std::optional<ClientResponse> response, std::string) {
    ++answered;
    // Throwing from the answer handler must not make the client call it a second time, for example
    // with an empty response.
    if (response) throw std::runtime_error("the screen that asked is gone");
  });
  while (loop.io.run_one_for(200ms)) {
  }
  EXPECT_EQ(answered, 1);
}

TEST(Http, WebSocketsOpenOnlyWhereTheServerAllows) {
  Loopback loop;
  std::vector<std::string> seen;
  bool closed = false;
  std::shared_ptr<WebSocketConnection> socket = loop.client.connect("ws" + loop.base.substr(4) + "/v1/stream?ok=1",
                                                                    {[&] { seen.push_back("open"); },
                                                                     [&](std::string text) {
                                                                       seen.push_back(text);
                                                                       if (text == "hello") socket->send("ping");
                                                                       if (text == "echo ping") socket->close();
                                                                     },
                                                                     [&] { closed = true; }});
  while (seen.size() < 3 && loop.io.run_one_for(5s)) {
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "hello", "echo ping"}));
  EXPECT_FALSE(closed) << "closing it ourselves calls nothing back";

  bool refused = false;
  // Without ?ok=1 the server refuses with 401, reported through the third callback; the open
  // callback must not run, so seen stays at three entries.
  auto other = loop.client.connect("ws" + loop.base.substr(4) + "/v1/stream", {[&] { seen.push_back("opened anyway"); }, {}, [&] { refused = true; }});
  while (!refused && loop.io.run_one_for(5s)) {
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(Http, TheServerListensOnLoopbackOnly) {
  boost::asio::io_context io;
  HttpServer server(io, [](ServerRequest, HttpServer::Respond respond) { respond({}); });
  EXPECT_THROW(server.listen("0.0.0.0", 0), std::runtime_error);
}
