// Reading params into their records: what is missing, null or of the wrong kind is named in the
// problem text; what may be left out is.
#include "api/record_json.h"
#include "api/sale_params.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

// Holds one field of each form readParams handles: required text, optional integer, Nullable bool,
// optional enum, nested optional record, and an Edit that tells left out from null.
struct Probe {
  std::string text;
  std::optional<std::int64_t> count;
  api::Nullable<bool> flag;
  std::optional<ServiceType> serviceType;
  std::optional<api::OrderedItem> item;
  api::Edit<json::object> billing;
};
// The description lets readParams and write reach every listed member by name.
BOOST_DESCRIBE_STRUCT(Probe, (), (text, count, flag, serviceType, item, billing))

} // namespace

TEST(RecordJson, NamesWhatIsWrongWithTheParams) {
  // Each row pairs an input with the problem text expected for it: 2^53+1 is refused because a
  // double cannot hold it exactly, and nested paths join member names and array indexes with dots.
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "text gerekli"},
      {R"({"text":null})", "text gerekli"},
      {R"({"text":7})", "text metin olmalı"},
      {R"({"text":"a","count":1.5})", "count tam sayı olmalı"},
      {R"({"text":"a","count":9007199254740993})", "count tam sayı olmalı"},
      {R"({"text":"a","flag":"evet"})", "flag true ya da false olmalı"},
      {R"({"text":"a","serviceType":"PICKUP"})", "serviceType şunlardan biri olmalı: DINE_IN, TAKEAWAY, DELIVERY"},
      {R"({"text":"a","item":[]})", "item kayıt olmalı"},
      {R"({"text":"a","item":{"productId":"p","selections":[{"groupId":"g","choices":[{"quantity":2}]}]}})", "item.selections.0.choices.0.modifierId gerekli"},
      {R"({"text":"a","billing":"x"})", "billing kayıt olmalı"},
  };
  for (const auto& [given, expected] : cases) {
    Probe probe;
    // value_or turns no problem into (none), so an unexpected success shows in the failure text.
    EXPECT_EQ(api::record_json::readParams(json::parse(given).as_object(), probe).value_or("(none)"), expected) << given;
  }
}

TEST(RecordJson, ReadsWhatMayBeLeftOutOrCleared) {
  Probe absent;
  // Unknown members such as extra are ignored, and a null optional reads as absent.
  ASSERT_FALSE(api::record_json::readParams(json::parse(R"({"text":"a","count":null,"extra":1})").as_object(), absent));
  EXPECT_FALSE(absent.count);
  EXPECT_FALSE(absent.billing.given);

  Probe cleared;
  // A null billing marks the Edit as given with no value, which is how clearing is told apart from
  // leaving out.
  ASSERT_FALSE(api::record_json::readParams(json::parse(R"({"text":"a","billing":null,"count":3.0})").as_object(), cleared));
  EXPECT_TRUE(cleared.billing.given);
  EXPECT_FALSE(cleared.billing.value);
  EXPECT_EQ(cleared.count, 3) << "an integral double is an integer, as the screens' numbers are";
}

TEST(RecordJson, WritesNullablesAndLeavesOutEmptyOptionals) {
  // write leaves out empty optionals and an Edit not given, but writes an empty Nullable as null,
  // and adds ok true.
  const Probe probe{"a", std::nullopt, std::nullopt, ServiceType::DINE_IN, std::nullopt, {}};
  EXPECT_EQ(api::record_json::write(api::Outcome<Probe>(probe)), json::parse(R"({"ok":true,"text":"a","flag":null,"serviceType":"DINE_IN"})"));
  // A refusal is written with ok false, the message and the code in place of the record's members.
  EXPECT_EQ(api::record_json::write(api::Outcome<Probe>(api::refusalWithCode("NO_CHECK", "Açık adisyon yok."))),
            json::parse(R"({"ok":false,"message":"Açık adisyon yok.","code":"NO_CHECK"})"));
}
