#include "catalog/json_stream_read.h"

#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

enum class Colour { RED, GREEN };
BOOST_DESCRIBE_ENUM(Colour, RED, GREEN)

struct Inner {
  std::string name;
  int count = 7;
  std::optional<std::int64_t> big;
  bool operator==(const Inner&) const = default;
};
BOOST_DESCRIBE_STRUCT(Inner, (), (name, count, big))

struct Record {
  std::string text;
  int small = 3;
  std::int64_t wide = 0;
  double ratio = 0;
  bool flag = false;
  Colour colour = Colour::GREEN;
  TimePoint at;
  std::optional<std::string> maybe = "preset";
  std::vector<Inner> list;
  TextMap<std::int64_t> map;
  OrderedEntries<Inner> ordered;
  std::map<std::string, std::vector<int>> sorted;
  json::value any;
  json::object obj;
  json::array arr;
  std::optional<json::value> optAny;
  std::optional<std::vector<Colour>> colours;
  bool operator==(const Record&) const = default;
};
BOOST_DESCRIBE_STRUCT(Record, (),
                      (text, small, wide, ratio, flag, colour, at, maybe, list, map, ordered, sorted, any, obj, arr, optAny,
                       colours))

// The document reader is the reference: the stream reader must agree with it on every text.
std::optional<Record> viaDocument(std::string_view text) {
  json::parse_options options;
  options.max_depth = 64;
  json::error_code error;
  auto value = json::parse(text, error, {}, options);
  Record r;
  if (error || !json_read::read(value, r)) return std::nullopt;
  return r;
}

std::optional<Record> viaStream(std::string_view text) {
  Record r;
  if (!json_stream::readText(text, r)) return std::nullopt;
  return r;
}

std::string nested(int depth) { return R"({"unknown": )" + std::string(depth, '[') + std::string(depth, ']') + "}"; }

std::string longEscaped() {
  std::string text = R"({"text": ")";
  for (int i = 0; i < 3000; ++i) text += "\\u00e7a\\n";
  text += R"(", "map": {")";
  for (int i = 0; i < 2000; ++i) text += "k\\u0131";
  return text + R"(": 1}})";
}

} // namespace

TEST(JsonStreamRead, AgreesWithTheDocumentReader) {
  const std::string cases[] = {
      // Every kind of member.
      R"({"text": "a", "small": -5, "wide": 9007199254740991, "ratio": 2, "flag": true, "colour": "RED",
          "at": "2026-10-23T12:00:00+03:00", "maybe": "x", "list": [{"name": "n", "big": 5}, {}],
          "map": {"a": 1, "b": 2.0}, "ordered": {"z": {"name": "last"}, "a": {"count": 1}},
          "sorted": {"k": [1, 2]}, "any": {"a": [1, "x", null, true, 2.5, -3, 18446744073709551615]},
          "obj": {"o": {}}, "arr": [[], {}], "optAny": 5, "colours": ["GREEN", "RED"]})",
      "{}",
      " {\"text\": \"a\"} \n",
      // Null members keep their defaults; a null optional element clears it.
      R"({"text": null, "maybe": null, "list": null, "any": null, "optAny": null, "colours": null})",
      R"({"list": [{"big": null, "count": null}]})",
      // Unknown members are skipped, whatever they hold.
      R"({"extra": {"a": [1, {"b": null}], "c": "d"}, "more": [[{}]], "text": "kept"})",
      // The last of a repeated key counts, also when it is null; an ordered object keeps the first place.
      R"({"text": "a", "text": "b"})",
      R"({"list": [{"name": "a"}], "list": null})",
      R"({"list": [{"count": 1, "count": null}]})",
      R"({"map": {"a": 1, "b": 2, "a": 3}})",
      R"({"ordered": {"x": {"name": "1"}, "y": {}, "x": {"count": 2}}})",
      R"({"any": [1], "any": {"a": 1}})",
      // Numbers at the edges of their types.
      R"({"wide": 1e3, "small": 2147483647})",
      R"({"small": 2147483648})",
      R"({"small": 1.5})",
      R"({"wide": 9007199254740992})",
      R"({"wide": 18446744073709551615})",
      // Wrong types fail the whole read.
      R"({"text": 5})",
      R"({"list": {}})",
      R"({"list": [null]})",
      R"({"colours": [null]})",
      R"({"obj": []})",
      R"({"arr": {}})",
      R"({"obj": 1})",
      R"({"colour": "BLUE"})",
      R"({"at": "yesterday"})",
      R"({"sorted": {"k": [1, "2"]}})",
      // Not a record, or not JSON.
      "[1]",
      "\"text\"",
      R"({"text": "a")",
      R"({"text": "a"} x)",
      R"({"text": "a"} {})",
      "",
      // Texts and keys that arrive in parts, and nesting at and past the limit.
      longEscaped(),
      nested(62),
      nested(70),
  };
  for (const auto& text : cases) {
    auto expected = viaDocument(text);
    auto got = viaStream(text);
    ASSERT_EQ(got.has_value(), expected.has_value()) << text.substr(0, 200);
    if (expected) {
      EXPECT_TRUE(*got == *expected) << text.substr(0, 200);
    }
  }
  // The table must exercise both outcomes and the texts in parts.
  EXPECT_TRUE(viaStream(cases[0]).has_value());
  EXPECT_FALSE(viaStream(R"({"text": 5})").has_value());
  auto escaped = viaStream(longEscaped());
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(escaped->text.size(), 3000u * 4);
  EXPECT_EQ(escaped->map.begin()->first.size(), 2000u * 3);
}
