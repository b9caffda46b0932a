/*
 * Tests that the slip-template designer parses template text into SlipBlock trees and writes them
 * back. Each case goes through Editor::parse, which hands parseTemplateBlocks a BlockIds tied to a
 * fixed simulated clock, and then through serializeBlocks. The built-in templates are also
 * rendered before and after a round trip, so normal form must not change what prints. The id and
 * newBlock cases depend on that shared clock and on calls made in order on one Editor.
 */
#include "doc_description.h"
#include "printing/builtin_templates.h"
#include "printing/slip_samples.h"
#include "printing/template_blocks.h"
#include "printing/template_render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::printing;
using kuvel::printing::test::describe;

namespace {

// Holds the clock and id source shared by a test, so every parse and newBlock in it draws ids from
// the same BlockIds.
struct Editor {
  SimulatedTime time{fromUnixMillisForTest()};
  BlockIds ids{time};
  // A fixed start instant makes the ids asserted in IdsAreUniqueInASession reproducible.
  static TimePoint fromUnixMillisForTest() { return TimePoint{std::chrono::milliseconds{1'761'210'000'000}}; }
  std::vector<SlipBlock> parse(std::string_view text) { return parseTemplateBlocks(text, ids); }
};

} // namespace

TEST(TemplateBlocks, EachLineBecomesItsBlockAndIsWrittenBackInNormalForm) {
  struct Case {
    std::string line;
    BlockKind kind;
    std::string written;
  };
  // Normal form, as these cases show: modifiers are rewritten in the order alignment, bold, size,
  // invert; leading spaces are dropped only when the line starts with a modifier; lines the parser
  // cannot type (a QR with alignment, an unknown tag, a non-numeric feed, empty columns, a #!
  // line) stay RAW verbatim, while a miscased tag or a stray close stays TEXT; @feed 25 clamps to
  // 9 and @feed 0 writes as an empty line; columns lose their alignment and get spaced separators.
  const Case cases[] = {
      {"@center @tall @bold {{table}}", BlockKind::TEXT, "@center @bold @tall {{table}}"},
      {"@invert @right @huge x", BlockKind::TEXT, "@right @huge @invert x"},
      {"   Not: {{note}}", BlockKind::TEXT, "   Not: {{note}}"},
      {"  @bold  iki boşluk", BlockKind::TEXT, "@bold  iki boşluk"},
      {"@center @bold", BlockKind::TEXT, "@center @bold"},
      {"  ---", BlockKind::TEXT, "  ---"},
      {"@Bold x", BlockKind::TEXT, "@Bold x"},
      {"{{/items}}", BlockKind::TEXT, "{{/items}}"},
      {"@center @qr {{qr}}", BlockKind::RAW, "@center @qr {{qr}}"},
      {"@bolder x", BlockKind::RAW, "@bolder x"},
      {"@feed two", BlockKind::RAW, "@feed two"},
      {"@center @cols", BlockKind::RAW, "@center @cols"},
      {"#! yorum", BlockKind::RAW, "#! yorum"},
      {"@feed 25", BlockKind::FEED, "@feed 9"},
      {"@feed 0", BlockKind::FEED, ""},
      {"@qr   {{code}} ", BlockKind::QR, "@qr {{code}}"},
      {"===", BlockKind::RULE, "==="},
      {" @cut ", BlockKind::CUT, "@cut"},
      {"@drawer", BlockKind::DRAWER, "@drawer"},
      {"@cols {{qty}} x {{name}}||{{total|money}}", BlockKind::COLS, "@cols {{qty}} x {{name}} || {{total|money}}"},
      {"@center @tall @bold @cols A || B || C || D", BlockKind::COLS, "@bold @tall @cols A || B || C || D"},
  };
  Editor editor;
  for (const auto& c : cases) {
    const auto blocks = editor.parse(c.line);
    ASSERT_EQ(blocks.size(), 1u) << c.line;
    EXPECT_EQ(blocks[0].kind, c.kind) << c.line;
    EXPECT_EQ(serializeBlocks(blocks), c.written) << c.line;
  }
  // With more than three columns, the first two separators split off A and B, and the rest,
  // separators included, stays in the right column.
  const auto columns = editor.parse("@bold @cols A || B || C || D")[0];
  EXPECT_EQ(columns.left, "A");
  EXPECT_EQ(columns.middle, "B");
  EXPECT_EQ(columns.right, "C || D");
  EXPECT_TRUE(columns.bold);
}

TEST(TemplateBlocks, SectionsNestAndAMismatchedCloseIsALine) {
  Editor editor;
  // Mixes CRLF and LF endings and pads the inverted section's name; {{/other}} matches no open
  // section, so it is kept as a text line inside modifiers.
  const auto blocks = editor.parse("{{#items}}\r\n{{name}}\n{{^ modifiers }}\nyok\n{{/other}}\n{{/modifiers}}\n{{/items}}\n\n");
  ASSERT_EQ(blocks.size(), 2u); // the section and the empty line; the text's final line feed adds no block
  EXPECT_EQ(blocks[1].kind, BlockKind::FEED);
  ASSERT_EQ(blocks[0].kind, BlockKind::SECTION);
  EXPECT_EQ(blocks[0].name, "items");
  ASSERT_EQ(blocks[0].children.size(), 2u);
  const auto& inner = blocks[0].children[1];
  EXPECT_TRUE(inner.negate);
  ASSERT_EQ(inner.children.size(), 2u);
  EXPECT_EQ(inner.children[1].text, "{{/other}}");
  // Written back, every line ends in LF, the padded name is trimmed, and the empty FEED adds
  // nothing after the final line feed.
  EXPECT_EQ(serializeBlocks(blocks), "{{#items}}\n{{name}}\n{{^modifiers}}\nyok\n{{/other}}\n{{/modifiers}}\n{{/items}}\n");
}

// Every built-in template survives the designer: written back, it prints exactly what it printed.
TEST(TemplateBlocks, BuiltInTemplatesKeepTheirMeaning) {
  Editor editor;
  for (const auto type : slipTypes) {
    // Parsed and written back once, then rendered against the slip type's sample record and
    // compared through describe with the original's rendering.
    const std::string written = serializeBlocks(editor.parse(builtinTemplate(type)));
    EXPECT_EQ(describe(renderTemplate(written, sampleRecord(type))), describe(renderTemplate(builtinTemplate(type), sampleRecord(type))))
        << enumName(type);
    // A second round trip must return the same text, so normal form is a fixed point.
    EXPECT_EQ(serializeBlocks(editor.parse(written)), written) << enumName(type);
  }
  // The kitchen ticket's table line must come out in the normal modifier order.
  EXPECT_THAT(serializeBlocks(editor.parse(builtinTemplate(SlipType::KITCHEN_TICKET))), ::testing::HasSubstr("\n@center @bold @tall {{table}}\n"));
}

TEST(TemplateBlocks, IdsAreUniqueInASession) {
  Editor editor;
  // Ids follow document order: the text line, then the section, then the section's child.
  const auto blocks = editor.parse("a\n{{#x}}\nb\n{{/x}}");
  EXPECT_EQ(blocks[0].id, "bmh36ylc00");
  EXPECT_EQ(blocks[1].id, "bmh36ylc01");
  EXPECT_EQ(blocks[1].children[0].id, "bmh36ylc02");
  // Moving the clock changes the id the next new block gets; the expected value follows from the
  // fixed start instant.
  editor.time.advance(Millis(1));
  EXPECT_EQ(newBlock(BlockKind::CUT, editor.ids).id, "bmh36ylc13");
}

TEST(TemplateBlocks, NewBlocksStartFromTheTokenOrTheirPlaceholder) {
  Editor editor;
  // Defaults as written: TEXT is centred, a given placeholder replaces the default text, COLS puts
  // its placeholder in the right column, QR defaults to {{qr}} and RULE to ---, FEED and RAW write
  // as empty lines, and SECTION opens and closes items.
  EXPECT_EQ(serializeBlocks({newBlock(BlockKind::TEXT, editor.ids), newBlock(BlockKind::TEXT, editor.ids, "{{store}}"),
                             newBlock(BlockKind::COLS, editor.ids, "{{total|money}}"), newBlock(BlockKind::QR, editor.ids),
                             newBlock(BlockKind::RULE, editor.ids), newBlock(BlockKind::FEED, editor.ids), newBlock(BlockKind::SECTION, editor.ids),
                             newBlock(BlockKind::RAW, editor.ids)}),
            "@center Yeni satır\n@center {{store}}\n@cols Sol || {{total|money}}\n@qr {{qr}}\n---\n\n{{#items}}\n{{/items}}\n");
}
