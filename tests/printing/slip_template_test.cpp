/*
 * Covers the slip template language: parsing with line-numbered Turkish error messages and limits
 * on nesting and size, then rendering lines into print elements that are compared through their
 * description strings. Further tests pin down how fields are found through nested sections, which
 * values count as true for sections, how values are formatted, and that data fills only its own
 * slot. Control characters never reach the ESC/POS output, runaway output is stopped with
 * TemplateError, and parsed templates are cached by their text.
 */
#include "doc_description.h"
#include "printing/escpos.h"
#include "printing/layout.h"
#include "printing/slip_template.h"
#include "printing/template_render.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kuvel::printing;
using kuvel::printing::test::describe;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Parses the JSON, renders the template with the given options and describes each element in
// order.
std::vector<std::string> rendered(std::string_view text, std::string_view json = "{}", const RenderOptions& options = {}) {
  std::vector<std::string> out;
  for (const auto& element : renderTemplate(text, boost::json::parse(json), options)) out.push_back(describe(element));
  return out;
}

// Gives the line number and message of the first TemplateError, or "valid" when the text parses.
std::string parseError(std::string_view text) {
  try {
    parseTemplate(text);
  } catch (const TemplateError& error) {
    return std::to_string(error.line()) + " " + error.what();
  }
  return "valid";
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

} // namespace

// Each error names the first faulty line. "\r\n" counts as one line break, and "{{^ b }}" is
// reported as "{{#b}}". A section tag must stand alone on its line, and a "#!" line is skipped,
// errors and all. Spaces inside braces, dotted names, "." and an unclosed "{{" are all accepted.
TEST(SlipTemplateParse, ReportsTheFirstErrorWithItsLine) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"{{/items}}", "1 Satır 1: {{/items}} için açılış yok"},
      {"{{#a}}\n{{#b}}\n{{/a}}", "3 Satır 3: {{/a}} beklenmiyordu; önce {{/b}} kapatılmalı"},
      {"başlık\n{{#items}}\n{{name}}", "2 Satır 2: {{#items}} kapatılmadı"},
      {"{{#a}}\n  {{^ b }}\nx", "2 Satır 2: {{#b}} kapatılmadı"},
      {"Tutar {{total|euro}}", "1 Satır 1: bilinmeyen biçim: euro"},
      {"a\r\nb {{ bad field }}", "2 Satır 2: geçersiz alan: {{ bad field }}"},
      {"{{}}", "1 Satır 1: geçersiz alan: {{}}"},
      {"x {{#items}}", "1 Satır 1: geçersiz alan: {{#items}}"},
      {"@cols {{a||b}} || x", "1 Satır 1: bilinmeyen biçim: |b"},
      {"#! {{/comment}} {{x|bad}}\n{{x|foo}}", "2 Satır 2: bilinmeyen biçim: foo"},
      {"{{ total | money }} {{.}} {{a.b_2}} {{unclosed", "valid"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseError(text), expected) << text;

  // validateTemplate gives nullopt for a valid text or the message alone, without the leading line
  // number.
  EXPECT_EQ(validateTemplate("{{#a}}\n{{/a}}"), std::nullopt);
  EXPECT_EQ(validateTemplate("ok\n{{/a}}"), "Satır 2: {{/a}} için açılış yok");
}

TEST(SlipTemplateParse, BoundsNestingAndSize) {
  // Opens the same section depth times, one per line, then closes it as often.
  const auto nested = [](int depth) { return repeated("{{#a}}\n", depth) + "x\n" + repeated("{{/a}}\n", depth); };
  EXPECT_EQ(parseError(nested(maxSectionDepth)), "valid");
  EXPECT_EQ(parseError(nested(maxSectionDepth + 1)), "17 Satır 17: bölümler en çok 16 düzey iç içe olabilir");

  // Each line takes 100 bytes with its newline, so the text is just over maxTemplateBytes.
  const std::string line(99, 'x');
  const std::string big = repeated(line + "\n", static_cast<int>(maxTemplateBytes / 100) + 1);
  EXPECT_EQ(parseError(big.substr(0, maxTemplateBytes)), "valid");
  EXPECT_EQ(parseError(big), "656 Satır 656: şablon en çok 65536 bayt olabilir");
}

TEST(SlipTemplateRender, TurnsEachKindOfLineIntoItsElement) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"---\n===\n@cut\n@drawer\n  @feed 3  ", {"rule -", "rule =", "cut", "drawer", "feed 3"}},
      {"@feed 25\n@feed two\n@feed", {"feed 10", "text 0 1x1 [@feed two]", "text 0 1x1 [@feed]"}},
      {"@center @bold @double #{{n}}", {"text 1 bold 2x2 [#7]"}},
      {"@right @left @huge @tall @invert x", {"text 0 invert 1x2 [x]"}},
      {"@bolder x\n@bold@center y\n@bold  z", {"text 0 1x1 [@bolder x]", "text 1 bold 1x1 [y]", "text 0 bold 1x1 [ z]"}},
      {"@center @bold\n\n   Not: {{s}}   ", {"text 1 bold 1x1 []", "text 0 1x1 []", "text 0 1x1 [   Not: metin]"}},
      {"{{missing}}\n{{none}} {{zero}}\nsabit", {"text 0 1x1 [sabit]"}},
      {"@qr  {{s}} \n@qr {{missing}}", {"qr 6 [metin]"}},
      {"@bold @wide @center @cols Ara toplam || {{total|money}}", {"cols bold 2x1 [Ara toplam|360,00]"}},
      {"@cols A || {{n}} || C || D\n@cols yalnız", {"cols 1x1 [A|7|C || D]", "cols 1x1 [yalnız|]"}},
      {"@cols İndirim || -{{missing|money}}\n@cols {{missing}} x || {{n}}", {"cols 1x1 [ x|7]"}},
  };
  const std::string data = R"({"n": 7, "s": "metin", "total": 36000, "none": null, "zero": ""})";
  for (const auto& [text, expected] : cases) EXPECT_THAT(rendered(text, data), ElementsAreArray(expected)) << text;
}

// Inside "#z", "device" finds z's own value (150000, which money prints as 1.500,00) while "store"
// falls through to the record.
TEST(SlipTemplateRender, LooksFieldsUpFromTheInnermostContextOutwards) {
  const std::string data = R"({"device": "Kasa 1", "store": "Demo", "z": {"no": 12, "device": 150000},
    "items": [{"name": "Ayran", "modifiers": ["Buzlu", "Büyük"]}, {"name": "Çay", "modifiers": []}],
    "nested": {"a": {"b": "derin"}, "s": "düz"}})";
  EXPECT_THAT(rendered("{{device}}\n{{#z}}\n{{no}} {{device|money}} {{store}}\n{{/z}}", data),
              ElementsAre("text 0 1x1 [Kasa 1]", "text 0 1x1 [12 1.500,00 Demo]"));
  // In a list of strings "." is the current element and "name" still reaches the enclosing item.
  // The inverted section renders for the empty list.
  EXPECT_THAT(rendered("{{#items}}\n{{name}}\n{{#modifiers}}\n- {{.}} ({{name}})\n{{/modifiers}}\n{{^modifiers}}\nsade\n{{/modifiers}}\n{{/items}}", data),
              ElementsAre("text 0 1x1 [Ayran]", "text 0 1x1 [- Buzlu (Ayran)]", "text 0 1x1 [- Büyük (Ayran)]", "text 0 1x1 [Çay]",
                          "text 0 1x1 [sade]"));
  // A dotted path through a string gives nothing, and an object prints as nothing, but a section
  // on a dotted path pushes that object.
  EXPECT_THAT(rendered("{{nested.a.b}}|{{nested.s.x}}|{{nested.a}}\n{{#nested.a}}\n{{b}}\n{{/nested.a}}", data),
              ElementsAre("text 0 1x1 [derin||]", "text 0 1x1 [derin]"));
}

// null, false, "", 0, 0.0, [] and a missing key are false; {} and [0] are true.
TEST(SlipTemplateRender, SectionsFollowTheTruthOfTheirValue) {
  const std::string text = "{{#v}}\nevet\n{{/v}}\n{{^v}}\nhayır\n{{/v}}";
  for (const std::string value : {"null", "false", "\"\"", "0", "0.0", "[]"})
    EXPECT_THAT(rendered(text, R"({"v": )" + value + "}"), ElementsAre("text 0 1x1 [hayır]")) << value;
  for (const std::string value : {"true", "\"x\"", "2", "{}", "[0]"})
    EXPECT_THAT(rendered(text, R"({"v": )" + value + "}"), ElementsAre("text 0 1x1 [evet]")) << value;
  EXPECT_THAT(rendered(text, R"({})"), ElementsAre("text 0 1x1 [hayır]"));

  // An object is pushed; a true string or number is not, so "." stays the record (an object: empty).
  const std::string push = "{{#v}}\n{{.}}{{k}}\n{{/v}}";
  EXPECT_THAT(rendered(push, R"({"v": {"k": "iç"}, "k": "dış"})"), ElementsAre("text 0 1x1 [iç]"));
  EXPECT_THAT(rendered(push, R"({"v": "x", "k": "dış"})"), ElementsAre("text 0 1x1 [dış]"));
}

// money reads minor units with '.' for thousands and ',' for decimals, and 0.5 minor units gives
// 0,01. Times show in the default zone (09:30Z as 12:30), and a millisecond epoch number is
// accepted. upper and lower follow Turkish dotted and dotless i.
TEST(SlipTemplateRender, FormatsValues) {
  const std::string data = R"({"qty": 0.5, "big": 3610000, "neg": -2500, "at": "2026-10-23T09:30:00Z", "ms": 1792747800000,
    "city": "istanbul", "word": "IŞIK", "flag": true, "obj": {"a": 1}, "list": [1], "text": "12", "bad": "dün"})";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"{{qty}}", "0.5"},
      {"{{big|money}} {{neg|money}} {{qty|money}}", "36.100,00 -25,00 0,01"},
      {"{{at|time}} {{at|date}} {{at|datetime}}", "12:30 23.10.2026 23.10.2026 12:30"},
      {"{{ms|datetime}}", "23.10.2026 12:30"},
      {"{{city|upper}} {{word|lower}}", "İSTANBUL ışık"},
      {"{{flag}} {{obj}}{{list}}", "true "},
      {"x{{text|money}}{{bad|time}}{{obj|upper}}{{flag}}", "xtrue"},
  };
  for (const auto& [text, expected] : cases) EXPECT_THAT(rendered(text, data), ElementsAre("text 0 1x1 [" + expected + "]")) << text;
  // A zone in the options replaces the default, so the same instant prints as 09:30 in UTC.
  EXPECT_THAT(rendered("{{at|time}}", data, {"UTC"}), ElementsAre("text 0 1x1 [09:30]"));
}

// Each note, whatever directives, separators or braces it holds, must give exactly the reference
// layout with "sade not" swapped for that text.
TEST(SlipTemplateSafety, DataNeverChangesTheLayout) {
  const std::string text = "{{note}}\n@cols {{note}} || {{n}}\n@qr {{note}}\n@bold Not: {{note}}";
  const auto layout = rendered(text, R"({"note": "sade not", "n": 1})");
  for (const std::string note : {"a || b", "@qr http://x", "@cut", "@cols x || y", "---", "{{n}}", "@center @double {{#n}}"}) {
    boost::json::object data{{"note", note}, {"n", 1}};
    auto expected = layout;
    for (auto& line : expected) line.replace(line.find("sade not"), 8, note);
    EXPECT_THAT(rendered(text, boost::json::serialize(data)), ElementsAreArray(expected)) << note;
  }
}

// Escape, GS, other control bytes and 0x7f in data reach the ESC/POS bytes as '?', in text,
// columns and QR data alike.
TEST(SlipTemplateSafety, ControlCharactersInDataDoNotReachThePrinter) {
  const std::string text = "@bold {{note}}\n@cols {{note}} || {{note}}\n@qr {{note}}";
  const auto bytesWith = [&](const std::string& note) {
    return encodeEscPos(renderTemplate(text, boost::json::value{{"note", note}}), {});
  };
  EXPECT_EQ(bytesWith("a\x1b@\x1dV\x10\x14\x01h\x7f"), bytesWith("a?@?V???h?"));
}

TEST(SlipTemplateSafety, BoundsTheRenderedOutput) {
  boost::json::array items(200, boost::json::value(1));
  const boost::json::value data{{"items", items}, {"long", std::string(4000, 'x')}};
  const std::string explode = "{{#items}}\n{{#items}}\n{{#items}}\nx\n{{/items}}\n{{/items}}\n{{/items}}";
  try {
    renderTemplate(explode, data);
    FAIL() << "rendered 8 million lines";
  } catch (const TemplateError& error) {
    EXPECT_STREQ(error.what(), "Satır 4: fiş çok uzun");
  }
  // 40000 lines of 4000 bytes are refused as well, while 200 such lines pass.
  EXPECT_THROW(renderTemplate("{{#items}}\n{{#items}}\n{{long}}\n{{/items}}\n{{/items}}", data), TemplateError);
  EXPECT_EQ(renderTemplate("{{#items}}\n{{long}}\n{{/items}}", data).size(), 200u);
}

// The same text yields the same cached handle, different text a different one, and a parse error
// still throws.
TEST(SlipTemplateCache, ParsesEachTextOnce) {
  const auto first = cachedTemplate("@center {{a}}");
  EXPECT_EQ(cachedTemplate("@center {{a}}"), first);
  EXPECT_NE(cachedTemplate("@center {{b}}"), first);
  EXPECT_THROW(cachedTemplate("{{/x}}"), TemplateError);
}

// In a 32-column preview the huge inverted number shows spaced out in brackets and centred,
// amounts align on the right and the null note line is gone. The rule fills the width and the cut
// shows as "--- kes ---".
TEST(SlipTemplateRender, OrderSlipTotalsPreviewAtTheRightMargin) {
  const std::string text = "@center @huge @invert {{displayNumber}}\n{{#items}}\n@cols {{qty}} x {{name}} || {{total|money}}\n"
                           "{{#modifiers}}\n   {{.}}\n{{/modifiers}}\n   Not: {{note}}\n{{/items}}\n---\n"
                           "@cols İndirim || -{{discount|money}}\n@bold @cols TOPLAM || {{total|money}}\n@cut";
  const std::string items = R"("items": [{"qty": 1, "name": "Big Menü", "modifiers": ["Kola"], "total": 32500, "note": null},
                                          {"qty": 2, "name": "Ayran", "modifiers": [], "total": 6000, "note": "Buzlu"}])";
  const auto preview = [&](const std::string& discount) {
    return previewText(renderTemplate(text, boost::json::parse("{\"displayNumber\": 142, " + items + ", \"discount\": " + discount +
                                                                 ", \"total\": 36000}")),
                       32);
  };
  EXPECT_EQ(preview("2500"), "           [ 1 4 2 ]\n"
                             "1 x Big Menü              325,00\n"
                             "   Kola\n"
                             "2 x Ayran                  60,00\n"
                             "   Not: Buzlu\n" +
                                 std::string(32, '-') +
                                 "\n"
                                 "İndirim                   -25,00\n"
                                 "TOPLAM                    360,00\n"
                                 "--- kes ---");
  // A null discount drops the whole "İndirim" line.
  EXPECT_THAT(preview("null"), ::testing::Not(::testing::HasSubstr("İndirim")));
}
