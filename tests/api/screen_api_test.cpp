/*
 * Tests ScreenApi's message loop with small handlers registered per test. Malformed or unknown
 * requests get error answers whose id is null or the one given, and a throw becomes INTERNAL
 * unless the handler had already answered. A kept Reply can answer later, reaching only the
 * connection that asked, while pushes reach every connected screen. With answer checks on, a push
 * to a described topic is sent only when its data fits that topic's struct.
 */
#include "api/screen_api.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

using namespace kuvel::api;
namespace json = boost::json;

namespace {

struct Screen {
  ScreenApi& api;
  std::vector<json::value> received;
  ScreenApi::ConnectionId id;
  // The connect callback parses and keeps every text; the returned id routes answers and is what
  // disconnect takes.
  explicit Screen(ScreenApi& a) : api(a), id(a.connect([this](std::string text) { received.push_back(json::parse(text)); })) {}
  json::value send(std::string_view text) {
    api.receive(id, text);
    // For these handlers receive answers before it returns, so the last value is this message's
    // answer, or null if nothing came.
    return received.empty() ? json::value{} : received.back();
  }
};

} // namespace

TEST(ScreenApi, MalformedMessagesAndUnknownMethodsGetErrorAnswers) {
  ScreenApi api;
  api.add("echo", [](const json::object& params, Reply reply) { reply.result(params); });
  api.add("broken", [](const json::object&, Reply) { throw std::runtime_error("boom"); });
  // A thrown value that is not an exception is caught too and answered as INTERNAL.
  api.add("thrownNumber", [](const json::object&, Reply) { throw 42; });
  // Answers and then throws; the answer stands and no error follows, which the final message count
  // confirms.
  api.add("answeredThenBroke", [](const json::object&, Reply reply) {
    reply.result("done");
    throw std::runtime_error("after the answer");
  });
  Screen screen(api);
  struct Case {
    const char* message;
    const char* answer;
  };
  const Case cases[] = {
      {"not json", R"({"id":null,"error":{"code":"BAD_MESSAGE","message":"ileti bir JSON nesnesi değil"}})"},
      {"[1,2]", R"({"id":null,"error":{"code":"BAD_MESSAGE","message":"ileti bir JSON nesnesi değil"}})"},
      {R"({"method":"echo"})", R"({"id":null,"error":{"code":"BAD_MESSAGE","message":"iletide geçerli bir id yok"}})"},
      {R"({"id":3})", R"({"id":3,"error":{"code":"BAD_MESSAGE","message":"iletide yöntem adı yok"}})"},
      {R"({"id":4,"method":"echo","params":[1]})", R"({"id":4,"error":{"code":"BAD_MESSAGE","message":"params bir JSON nesnesi olmalı"}})"},
      {R"({"id":5,"method":"nope"})", R"({"id":5,"error":{"code":"UNKNOWN_METHOD","message":"bilinmeyen yöntem: nope"}})"},
      {R"({"id":"six","method":"broken","params":{}})", R"({"id":"six","error":{"code":"INTERNAL","message":"beklenmeyen bir hata oluştu"}})"},
      {R"({"id":61,"method":"thrownNumber"})", R"({"id":61,"error":{"code":"INTERNAL","message":"beklenmeyen bir hata oluştu"}})"},
      {R"({"id":62,"method":"answeredThenBroke"})", R"({"id":62,"result":"done"})"},
      {R"({"id":7,"method":"echo","params":{"a":1}})", R"({"id":7,"result":{"a":1}})"},
      {R"({"id":8,"method":"echo"})", R"({"id":8,"result":{}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(screen.send(c.message), json::parse(c.answer)) << c.message;
  // Exactly one message per request: no case produced two answers or none.
  EXPECT_EQ(screen.received.size(), std::size(cases));
}

TEST(ScreenApi, LaterAnswersReachOnlyTheAskerAndPushesReachEveryone) {
  ScreenApi api;
  std::vector<Reply> waiting;
  // Handlers may keep their Reply and answer after receive has returned.
  api.add("later", [&](const json::object&, Reply reply) { waiting.push_back(reply); });
  Screen first(api);
  Screen second(api);
  first.send(R"({"id":1,"method":"later"})");
  second.send(R"({"id":1,"method":"later"})");
  // The second screen leaves before its answer, so that result goes nowhere and the push skips it
  // too.
  api.disconnect(second.id);
  waiting[0].result("to first");
  waiting[1].result("to a screen that left");
  api.push("checks.changed", {{"checkIds", json::array{"c1"}}});

  EXPECT_EQ(first.received, (std::vector<json::value>{json::parse(R"({"id":1,"result":"to first"})"),
                                                      json::parse(R"({"topic":"checks.changed","data":{"checkIds":["c1"]}})")}));
  EXPECT_TRUE(second.received.empty());
}

namespace {
struct Version {
  std::int64_t version = 0;
};
BOOST_DESCRIBE_STRUCT(Version, (), (version))
} // namespace

TEST(ScreenApi, ADebugRunSendsOnlyPushesThatHaveTheirDescribedShape) {
  ScreenApi api;
  // With checks on, push compares the data against a topic's described struct and drops what does
  // not fit: a version given as a string, or none at all.
  api.checkAnswers(true);
  // topic<Version> registers the description and returns a typed sender, so push({7}) sends
  // version 7 as a number.
  const auto push = api.topic<Version>("catalog.changed");
  Screen screen(api);
  api.push("catalog.changed", {{"version", "7"}});
  api.push("catalog.changed", json::object{});
  EXPECT_TRUE(screen.received.empty()) << "a push that departs from the description is not sent";
  push({7});
  api.push("other.topic", {{"anything", true}}); // a topic without a description is not checked
  EXPECT_EQ(screen.received, (std::vector<json::value>{json::parse(R"({"topic":"catalog.changed","data":{"version":7}})"),
                                                       json::parse(R"({"topic":"other.topic","data":{"anything":true}})")}));
}
