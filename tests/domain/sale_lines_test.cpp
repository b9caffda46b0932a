/*
 * Tests turn check lines into sale rows grouped by tax rate, and into their totals. A local helper
 * builds CheckLine records and another reduces sale rows to comparable fields, so each test can
 * state its expected rows as plain values. The cases cover combo prices split over tax rates by
 * component weight, and priced options under components and products. They also cover name
 * cutting, lines whose parent is missing, discount spreading, and agreement between totals taken
 * from rows and totals taken from lines.
 */
#include "menu_fixture.h"

#include "base/domain_error.h"
#include "domain/line_tree.h"
#include "domain/sale_lines.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::MenuFixture;

namespace {

// Builds a check line whose quantity is in thousandths, as the tests use it (1000 is one unit).
// The tax category is set from the rate only so that rows of different rates carry distinct codes:
// 1000 gives FOOD and any other rate gives DRINK.
CheckLine line(const std::string& id, LineType type, std::int64_t quantityMilli, std::int64_t priceMinor, std::int64_t rateBp = 1000,
               std::optional<std::string> parent = std::nullopt, std::optional<std::int64_t> weight = std::nullopt) {
  CheckLine l;
  l.id = id;
  l.lineType = type;
  l.name = "Line " + id;
  l.shortName = id;
  l.quantityMilli = quantityMilli;
  l.unitPriceMinor = priceMinor;
  l.taxRateBp = rateBp;
  l.taxCategoryCode = rateBp == 1000 ? "FOOD" : "DRINK";
  l.parentLineId = std::move(parent);
  l.allocationWeightMinor = weight;
  return l;
}

// Holds only the fields the tests compare; the defaulted equality lets whole row lists be compared
// in one EXPECT_EQ.
struct Row {
  std::string name;
  std::int64_t quantityMilli, unitPriceMinor, totalMinor, taxRateBp;
  bool operator==(const Row&) const = default;
};

// The limit goes straight to saleLines. The name-cutting test below shows that it caps row names,
// with 12 keeping only the first 12 characters.
std::vector<Row> rows(const std::vector<CheckLine>& lines, std::size_t limit = 20) {
  std::vector<Row> out;
  for (const auto& r : saleLines(lines, limit)) out.push_back({r.name, r.quantityMilli, r.unitPriceMinor, r.totalMinor, r.taxRateBp});
  return out;
}

TEST(SaleLines, ComboPriceIsSharedOverTaxRatesByComponentWeight) {
  const std::vector<CheckLine> lines{line("menu", LineType::COMBO, 1000, 25000),
                                     line("burger", LineType::COMBO_COMPONENT, 1000, 0, 1000, "menu", 17000),
                                     line("cola", LineType::COMBO_COMPONENT, 1000, 300, 2000, "menu", 4000)};
  // The combo price is split by weight over the total weight of 21000: 25000 × 17000 / 21000 =
  // 20238 goes to the 1000 rate. The remaining 4762 goes to the 2000 rate, and the cola's own 300
  // is added to it, giving 5062.
  EXPECT_EQ(rows(lines), (std::vector<Row>{{"menu", 1000, 20238, 20238, 1000}, {"menu", 1000, 5062, 5062, 2000}}));
  const auto sale = saleLines(lines);
  // The burger adds no price and is not a source; the cola's priced surcharge makes it a source of
  // the second row.
  EXPECT_EQ(sale[0].sourceLineIds, std::vector<std::string>{"menu"});
  EXPECT_EQ(sale[1].sourceLineIds, (std::vector<std::string>{"menu", "cola"}));
  EXPECT_EQ(sale[1].taxCategoryCode, "DRINK");
}

TEST(SaleLines, ComboOfOneRateIsOneRow) {
  const std::vector<CheckLine> lines{line("menu", LineType::COMBO, 2000, 25000),
                                     line("burger", LineType::COMBO_COMPONENT, 1000, 0, 1000, "menu", 17000),
                                     line("fries", LineType::COMBO_COMPONENT, 1000, 400, 1000, "menu", 4000)};
  // Both components share one rate, so a single row carries the whole combo: 25000 plus the 400
  // surcharge is 25400 per unit, and two units give 50800.
  EXPECT_EQ(rows(lines), (std::vector<Row>{{"menu", 2000, 25400, 50800, 1000}}));
}

TEST(SaleLines, OptionsUnderComponentsAreNamedAfterThemAndScaleWithTheCombo) {
  const std::vector<CheckLine> lines{line("Menü", LineType::COMBO, 3000, 25000),
                                     line("Burger", LineType::COMBO_COMPONENT, 1000, 0, 1000, "Menü", 17000),
                                     line("Peynir", LineType::MODIFIER, 1000, 1000, 1000, "Burger"),
                                     line("Soğansız", LineType::MODIFIER, 0, 0, 1000, "Burger")};
  // A modifier's quantity is multiplied down its chain of parents: 1000 under a 1000 component
  // under a 3000 combo gives 3000.
  EXPECT_EQ(effectiveQuantities(lines).at("Peynir"), 3000);
  // The free Soğansız option makes no row. The priced option is prefixed with + and its parent
  // component's name, and 75000 + 3000 = 78000.
  EXPECT_EQ(rows(lines), (std::vector<Row>{{"Menü", 3000, 25000, 75000, 1000}, {"+Burger Peynir", 3000, 1000, 3000, 1000}}));
  EXPECT_EQ(linesTotalMinor(lines), 78000);
}

TEST(SaleLines, PlainProductRowsSkipFreeOptionsAndCutNames) {
  const std::vector<CheckLine> lines{line("Izgara Köfte Porsiyonu Büyük", LineType::PRODUCT, 2000, 28500),
                                     line("Ayran", LineType::MODIFIER, 1000, 0, 1000, "Izgara Köfte Porsiyonu Büyük"),
                                     line("Çift Peynir Ekstra Lüks", LineType::MODIFIER, 1000, 700, 1000, "Izgara Köfte Porsiyonu Büyük")};
  // With a limit of 12, both names are cut to 12 characters, and the + counts toward the option's
  // limit. The zero-priced Ayran is skipped, and the priced option follows the product's quantity
  // of 2000.
  EXPECT_EQ(rows(lines, 12), (std::vector<Row>{{"Izgara Köfte", 2000, 28500, 57000, 1000}, {"+Çift Peynir", 2000, 700, 1400, 1000}}));
}

// A product linked through an option of a plain product is charged, so rows and line totals agree.
TEST(SaleLines, ComponentUnderAPlainProductIsCharged) {
  MenuFixture menu;
  OrderItemInput item;
  item.productId = "platter";
  item.quantity = 2;
  item.selections = {{"g-drink", {{"m-cola-l"}}}};
  const auto lines = buildLines(item, menu.context());
  ASSERT_EQ(lines[1].lineType, LineType::COMBO_COMPONENT);
  const auto sale = saleLines(lines);
  ASSERT_EQ(sale.size(), 2u);
  EXPECT_EQ(sale[1].name, "+Büyük Kola");
  EXPECT_EQ(sale[1].quantityMilli, 2000);
  EXPECT_EQ(sale[1].taxRateBp, 2000);
  // The row gross and the line total must agree, so the component under the plain product is
  // priced on both paths.
  EXPECT_EQ(saleTotals(sale).grossMinor, linesTotalMinor(lines));
  EXPECT_EQ(linesTotalMinor(lines), 2 * 9000 + 2 * 300);
}

TEST(SaleLines, AChildWithoutItsParentIsRefused) {
  const std::vector<CheckLine> lines{line("o1", LineType::MODIFIER, 1000, 100, 1000, "gone")};
  // The unary plus turns each captureless lambda into a plain function pointer, so both fit in one
  // initializer list. Each call must throw, and ADD_FAILURE marks the case where a call returned.
  for (auto call : {+[](const std::vector<CheckLine>& l) { saleLines(l); }, +[](const std::vector<CheckLine>& l) { linesTotalMinor(l); }}) {
    try {
      call(lines);
      ADD_FAILURE();
    } catch (const DomainError& error) {
      // The message names the missing parent id, not the line that points at it.
      EXPECT_EQ(error.code(), "LINE_NOT_FOUND");
      EXPECT_STREQ(error.what(), "line gone not found");
    }
  }
}

TEST(SaleTotals, DiscountIsSpreadOverRates) {
  const std::vector<CheckLine> lines{line("a", LineType::PRODUCT, 1000, 5000, 1000), line("b", LineType::PRODUCT, 1000, 5000, 2000)};
  // A discount of 1001 over two rows of 5000 cannot split evenly: one rate takes 501 and the other
  // 500. That leaves 4499 and 4500, which together make 8999.
  const auto totals = saleTotals(saleLines(lines), 1001);
  EXPECT_EQ(totals.grossMinor, 10000);
  EXPECT_EQ(totals.totalMinor, 8999);
  ASSERT_EQ(totals.taxes.size(), 2u);
  EXPECT_EQ(totals.taxes[0].grossMinor, 4499);
  EXPECT_EQ(totals.taxes[1].grossMinor, 4500);
}

// Check totals are recomputed from rows without names or sources; they must come out the same.
TEST(SaleTotals, OfLinesEqualTheTotalsOfTheirRows) {
  const std::vector<CheckLine> lines{line("menu", LineType::COMBO, 2000, 25000),
                                     line("burger", LineType::COMBO_COMPONENT, 1000, 0, 1000, "menu", 17000),
                                     line("cola", LineType::COMBO_COMPONENT, 1000, 300, 2000, "menu", 4000),
                                     line("cheese", LineType::MODIFIER, 1000, 1000, 1000, "burger"),
                                     line("kofte", LineType::PRODUCT, 3000, 28500),
                                     line("ayran", LineType::COMBO_COMPONENT, 1000, 450, 2000, "kofte"),
                                     line("spicy", LineType::MODIFIER, 1000, 250, 1000, "kofte")};
  // The mix includes a modifier under a combo component, and a plain product with both a component
  // and a modifier. This way every pricing path contributes, and both a zero discount and a
  // nonzero discount are checked.
  const auto pointers = pointersTo(lines);
  for (const std::int64_t discount : {0, 1001}) {
    const auto totals = linesSaleTotals(pointers, discount);
    EXPECT_EQ(totals, saleTotals(saleLines(lines), discount));
    EXPECT_EQ(totals.grossMinor, linesTotalMinor(lines));
  }
}

} // namespace
