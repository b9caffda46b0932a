// Every method the screens can call, on a booted counter: empty params and params of the wrong
// kind answer BAD_PARAMS or a refusal, never INTERNAL, and every answer has the shape its
// description gives.
#include "counter_fixture.h"

#include "api/screen_methods.h"
#include "api/type_check.h"

#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;
using api::TypeDesc;
using test::Counter;

namespace {

// A value of a kind the member does not take.
json::value wrongFor(const TypeDesc& type) {
  switch (type.kind) {
  case TypeDesc::Kind::Text:
  case TypeDesc::Kind::Enum: return 12345;
  case TypeDesc::Kind::Nullable: return wrongFor(*type.element);
  case TypeDesc::Kind::Any: return nullptr; // anything goes
  default: return "yanlış";
  }
}

struct Everything {
  Counter counter;
  Everything() {
    api::addScreenMethods(counter.api, {counter.boot, counter.host, counter.shell, counter.store, {"0.2.0", "/tmp/kuvel"}, "https://bulut.example"});
  }
};

// The answer's error code, or "" for a result, after checking a result against the description.
std::string outcome(Everything& all, const std::string& method, const json::object& params) {
  const auto answer = all.counter.ask(method, params);
  const auto text = json::serialize(answer);
  if (!answer.is_object()) {
    ADD_FAILURE() << method << " " << json::serialize(params) << " answered nothing";
    return "NONE";
  }
  if (const auto* error = answer.as_object().if_contains("error")) return std::string(error->at("code").as_string());
  const auto& described = all.counter.api.methods().at(method);
  const auto problem = api::shapeProblem(*described.result, answer.at("result"));
  EXPECT_FALSE(problem) << method << ": " << problem.value_or("") << "\n" << text;
  return "";
}

} // namespace

TEST(EveryMethod, IsDescribed) {
  Everything all;
  for (const auto& name : all.counter.api.methodNames()) EXPECT_TRUE(all.counter.api.methods().contains(name)) << name << " is registered without a description";
}

TEST(EveryMethod, EmptyAndWrongParamsAnswerBadParamsOrARefusal) {
  const auto names = Everything().counter.api.methodNames();
  ASSERT_GT(names.size(), 90u);
  for (const auto& method : names) {
    Everything all; // each method on a freshly booted counter: some restart or unpair it
    const auto& params = *all.counter.api.methods().at(method).params;
    const auto empty = outcome(all, method, {});
    EXPECT_TRUE(empty.empty() || empty == "BAD_PARAMS") << method << " with {} answered " << empty;
    for (const auto& member : params.members) {
      const auto wrong = wrongFor(*member.type);
      if (wrong.is_null()) continue;
      const json::object given{{member.name, wrong}};
      EXPECT_EQ(outcome(all, method, given), "BAD_PARAMS") << method << " " << json::serialize(given);
    }
  }
}
