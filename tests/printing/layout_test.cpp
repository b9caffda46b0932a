/*
 * Checks the text layout helpers: stored paper widths normalised into the supported sizes, columns
 * and dots for any width, word wrapping, and placing text in two or three columns. It ends with
 * the preview that renders a whole PrintDoc onto the character grid. Widths are counted in
 * characters, not bytes, so Turkish letters such as "Ğ" or "ş" take one column each.
 */
#include "printing/layout.h"

#include "base/turkish_text.h"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kuvel::printing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(PaperGeometry, NormalisesStoredWidthsAndMapsAnyWidthByThresholds) {
  // The stored width may be a number or a string, and "72.0" counts as 72. Zero, null, a
  // non-numeric string and 76 all become 80.
  for (const auto& [stored, mm] : std::vector<std::pair<const char*, int>>{
           {"58", 58}, {"\"58\"", 58}, {"72", 72}, {"\"72\"", 72}, {"72.0", 72}, {"76", 80}, {"\"80\"", 80}, {"0", 80}, {"null", 80}, {"\"x\"", 80}})
    EXPECT_EQ(normalizePaperWidth(boost::json::parse(stored)), mm) << stored;
  // The column and dot counts use thresholds of their own: 70 mm gets 42 columns but 512 dots, 76
  // mm gets 48 columns, and 65.9 mm still gets 384 dots.
  EXPECT_EQ(columnsForPaper(70), 42);
  EXPECT_EQ(dotsForPaper(70), 512);
  EXPECT_EQ(columnsForPaper(76), 48);
  EXPECT_EQ(dotsForPaper(65.9), 384);
  EXPECT_EQ(paperLabel(72), "72 mm, dar baskı alanı (42 karakter)");
  // Enlarged text divides the columns, giving 48 / 2 = 24 and 48 / 3 = 16. An unknown size name
  // keeps the full 32.
  EXPECT_EQ(usableWidth(48, TextSize::DOUBLE), 24);
  EXPECT_EQ(usableWidth(48, TextSize::HUGE), 16);
  EXPECT_EQ(usableWidth(32, textSizeFromName("giant")), 32);
}

TEST(WrapText, FollowsTheWrappingRules) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // Words longer than the width are split hard, as in "Burge" / "r", and a split piece can share a
  // line with the next word. Leading indentation repeats on every line, but it shrinks to 2 spaces
  // when 6 would leave no room at width 6. Empty text gives one empty line and blank lines are
  // kept. Runs of spaces and tabs collapse to one space. A width of zero or less returns the text
  // untouched.
  const std::vector<Case> cases{
      {"Tavuk Burger", 5, {"Tavuk", "Burge", "r"}},
      {"Tavuk Burger ab", 5, {"Tavuk", "Burge", "r ab"}},
      {"   Not: Buzlu ve limonlu", 12, {"   Not:", "   Buzlu ve", "   limonlu"}},
      {"      abcdefgh", 6, {"  abcd", "  efgh"}},
      {"", 10, {""}},
      {"a\n\nb", 10, {"a", "", "b"}},
      {"çok  \t boşluk", 20, {"çok boşluk"}},
      {"ĞĞĞĞĞĞ", 4, {"ĞĞĞĞ", "ĞĞ"}},
      {"x  y", 0, {"x  y"}},
      {"x y", -3, {"x y"}},
  };
  for (const auto& c : cases) EXPECT_THAT(wrapText(c.text, c.width), ElementsAreArray(c.lines)) << c.text << " @" << c.width;
}

// Widths 1 to 30 run over indentation, double spaces and a 19-digit word that must be split, and
// each line is measured in characters.
TEST(WrapText, NoLineIsLongerThanTheWidth) {
  const std::string text = "  İstanbul  Kadıköy şubesi  sipariş   numarası 1234567890123456789 ve   not";
  for (int width = 1; width <= 30; ++width)
    for (const auto& line : wrapText(text, width)) EXPECT_LE(kuvel::characterCount(line), std::size_t(width)) << width << " " << line;
}

TEST(LayoutColumns, PutsTheValueAtTheRightMargin) {
  // The value goes at the right margin: 6 + 36 spaces + 6 = 48 columns.
  const auto total = layoutColumns("TOPLAM", "360,00", 48);
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(total[0], "TOPLAM" + std::string(36, ' ') + "360,00");

  // The label wraps and the value sits at the end of the last label line: "porsiyon" (8) + 6
  // spaces + "285,00" (6) = 20.
  EXPECT_THAT(layoutColumns("Izgara köfte porsiyon", "285,00", 20), ElementsAre("Izgara köfte", "porsiyon      285,00"));

  const std::string wide(46, '9');
  // A 46-character value leaves no room beside the label. The label gets a line of its own and the
  // value is right-aligned below it with 2 spaces.
  EXPECT_THAT(layoutColumns("Kısa", wide, 48), ElementsAre("Kısa", "  " + wide));
}

TEST(LayoutColumns, ThreeColumnsReserveTheirMinimumWidths) {
  // 48: the middle and right reserve 9 each, leaving 28 for the label.
  EXPECT_THAT(layoutColumns("Ayran", "20,00", 48, "2"), ElementsAre("Ayran" + std::string(23, ' ') + " " + std::string(8, ' ') + "2 " + "    20,00"));
  // 32: they reserve 8 each.
  const auto narrow = layoutColumns("Ayran", "20,00", 32, "2");
  EXPECT_EQ(narrow[0], "Ayran" + std::string(9, ' ') + " " + std::string(7, ' ') + "2 " + "   20,00");
  EXPECT_EQ(kuvel::characterCount(narrow[0]), 32u);
  // Too narrow for three: the middle joins the value.
  EXPECT_THAT(layoutColumns("Ayran", "20,00", 12, "2"), ElementsAre("Ayra", "n    2 20,00"));
}

TEST(PreviewText, ShowsEveryElementOnTheCharacterGrid) {
  const PrintDoc doc{
      TextElement{"KUVEL", Align::CENTER, true, TextSize::NORMAL},
      TextElement{"Sipariş 42", Align::CENTER, false, TextSize::HUGE},
      TextElement{"iptal", Align::RIGHT, false, TextSize::NORMAL, true},
      ColumnsElement{"Toplam", "10,00", std::nullopt, true, TextSize::DOUBLE},
      RuleElement{"="},
      QrElement{std::string(120, 'a'), 6},
      FeedElement{2},
      DrawerElement{},
      CutElement{},
  };
  // "KUVEL" gets (32 − 5) / 2 = 13 leading spaces. HUGE text is shown with its letters spaced
  // apart. The fifth TextElement field wraps the text in "[ ]", and the result is right-aligned to
  // 32 columns. DOUBLE columns fit 16 columns: 6 + 5 + 5. The rule fills all 32 columns. The QR
  // shows only its length. Feed 2 adds two empty lines, the drawer adds no line, and the cut ends
  // the text.
  EXPECT_EQ(previewText(doc, 32), "             KUVEL\n"
                                  "      S i p a r i ş   4 2\n"
                                  "                       [ iptal ]\n"
                                  "Toplam     10,00\n" +
                                      std::string(32, '=') +
                                      "\n"
                                      "       [QR 120 karakter]\n"
                                      "\n"
                                      "\n"
                                      "--- kes ---");
}
