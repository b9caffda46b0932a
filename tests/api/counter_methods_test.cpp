// The counter's methods over a booted counter whose hub never answers: every answer is a record and
// none carries the device key, the QR key or a token.
#include "counter_fixture.h"

#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;
using test::Counter;

// Nothing listens at the hub, and the fixture's host fails every http_request, so these answers
// come from local state. Each answer is checked as serialised text, so a secret nested anywhere in
// it is caught.
TEST(CounterMethods, NoAnswerCarriesAKeyOrToken) {
  Counter counter;
  ASSERT_NE(counter.boot.saleRuntime(), nullptr);
  const std::pair<const char*, const char*> calls[] = {
      {"session.state", "{}"},
      {"session.preview", R"({"item":{"productId":"0192f5a0-0000-7000-8000-000000000104"}})"},
      {"session.resolveCode", R"({"text":"x"})"}, {"session.voidCheck", R"({"reasonCode":"OTHER"})"},
      {"checks.list", "{}"},          {"checks.get", R"({"checkId":"nope"})"},
      {"staff.state", "{}"},          {"staff.signIn", R"({"pin":"1111"})"},
      {"config.get", "{}"},           {"config.set", R"({"config":{"fiscal":{"kind":"GMP3","bridgeUrl":"http://127.0.0.1:8790"}}})"},
  };
  for (const auto& [method, params] : calls) {
    const auto answer = counter.ask(method, json::parse(params).as_object());
    // ask returns null when no message with an id arrived within its 50 rounds, so a method that
    // never answers fails here by name.
    ASSERT_TRUE(answer.is_object()) << method << " answered nothing";
    const auto text = json::serialize(answer);
    EXPECT_TRUE(answer.as_object().contains("result")) << text;
    for (const auto& secret : {counter.deviceKey, counter.qrKey, std::string("bridge-secret"), std::string("cid-secret")}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << method << " carries a secret";
    }
  }
  // The earlier config.set sent a fiscal section without a token, yet config.get still reports
  // hasToken, so the stored bridge token outlived that edit.
  const auto config = counter.ask("config.get").at("result").at("config");
  EXPECT_EQ(config.at("fiscal").at("hasToken"), json::value(true)) << "an edit without a token kept the stored one";
}

TEST(CounterMethods, UnknownMethodsAndMalformedMessagesGetErrors) {
  Counter counter;
  EXPECT_EQ(counter.ask("session.nope").at("error").at("code"), json::value("UNKNOWN_METHOD"));
  counter.sent.clear();
  // The JSON is cut off after "params": so it cannot be parsed, and exactly one message must come
  // back, an error with code BAD_MESSAGE.
  counter.api.receive(1, R"({"id":3,"method":"session.state","params":)");
  ASSERT_EQ(counter.sent.size(), 1u);
  EXPECT_EQ(json::parse(counter.sent[0]).at("error").at("code"), json::value("BAD_MESSAGE"));
}
