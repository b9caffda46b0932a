/*
 * Tests how check lines are built for an order item against MenuFixture's catalog. Each test makes
 * a fresh fixture, sometimes changes its sold-out set, prices, tax rates or groups, then calls
 * build with an OrderItemInput and checks the returned CheckLine vector. The first entry is the
 * product or combo line, and later entries hang under it through parentLineId. Refusals are
 * checked as DomainError code and message pairs, and fitLabelAmount is tested directly for the
 * scale-label quantity and price it works out.
 */
#include "menu_fixture.h"

#include "base/domain_error.h"
#include "domain/sale_lines.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::MenuFixture;

namespace {

// Builds an input for one product with the given selections; quantity, note and label fields stay
// as OrderItemInput sets them until a test overrides them.
OrderItemInput item(const std::string& productId, Selections selections = {}) {
  OrderItemInput in;
  in.productId = productId;
  in.selections = std::move(selections);
  return in;
}

// Skips lines[0], the top line, and packs each later line into its name plus quantityMilli ×
// 100000 + unitPriceMinor, so one comparison checks both values; one unit at 700 becomes
// 100000700, and a price of 100000 or more would spill into the quantity part.
std::vector<std::pair<std::string, std::int64_t>> optionSummary(const std::vector<CheckLine>& lines) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (std::size_t i = 1; i < lines.size(); ++i) out.emplace_back(lines[i].name, lines[i].quantityMilli * 100000 + lines[i].unitPriceMinor);
  return out;
}

TEST(BuildLines, ProductLineCarriesPriceTaxRouteAndNote) {
  MenuFixture menu;
  auto in = item("burger");
  in.quantity = 2;
  in.note = "az pişmiş";
  const auto lines = menu.build(in);
  ASSERT_EQ(lines.size(), 2u); // the default size is a CHOICE line at no charge
  const CheckLine& top = lines[0];
  EXPECT_EQ(top.lineType, LineType::PRODUCT);
  EXPECT_EQ(top.productId, "burger");
  // A quantity of 2 is stored as 2000 milli-units.
  EXPECT_EQ(top.quantityMilli, 2000);
  EXPECT_EQ(top.unitPriceMinor, 17000);
  EXPECT_EQ(top.taxRateBp, 1000);
  EXPECT_EQ(top.kitchenRouteCode, "GRILL");
  EXPECT_EQ(top.note, "az pişmiş");
  EXPECT_FALSE(top.parentLineId);
  EXPECT_EQ(lines[1].modifierAction, ModifierAction::CHOICE);
  // The size choice hangs under the product line through parentLineId.
  EXPECT_EQ(lines[1].parentLineId, top.id);
  EXPECT_EQ(lines[1].unitPriceMinor, 0);
}

TEST(BuildLines, DefaultsLeftOutBecomeRemovalLines) {
  MenuFixture menu;
  // Selecting every ingredient except m-onion gives three lines, with a REMOVE line at index 1
  // that has zero quantity and zero price.
  const auto three = menu.build(item("burger", {{"g-ing", {{"m-tomato"}, {"m-pickle"}, {"m-lettuce"}}}}));
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[1].name, "Soğansız");
  EXPECT_EQ(three[1].modifierAction, ModifierAction::REMOVE);
  EXPECT_EQ(three[1].quantityMilli, 0);
  EXPECT_EQ(three[1].unitPriceMinor, 0);

  // The removal name comes from the option left out: tomato gives "Domates yok" rather than
  // onion's "Soğansız", and shortName matches it.
  const auto two = menu.build(item("burger", {{"g-ing", {{"m-onion"}, {"m-pickle"}, {"m-lettuce"}}}}));
  EXPECT_EQ(two[1].name, "Domates yok");
  EXPECT_EQ(two[1].shortName, "Domates yok");
}

TEST(BuildLines, OptionUnitsAndFreeUnits) {
  struct Case {
    const char* name;
    Selections selections;
    std::vector<std::pair<std::string, std::int64_t>> options; // name, quantity × 100000 + price, after the size line
  };
  // Expected values read as quantity and price. Onion is already a default, so choosing it twice
  // shows one unit at price 0. In g-sauce two units are free, and the last case shows the free
  // ones go to the cheapest options, so two Barbekü units split into a free line and a 700 line
  // while Ketçap stays free.
  const Case cases[] = {
      {"default chosen twice adds one", {{"g-ing", {{"m-onion", 2}, {"m-tomato"}, {"m-pickle"}, {"m-lettuce"}}}}, {{"Soğan", 1000 * 100000}}},
      {"two cheapest sauces free", {{"g-sauce", {{"m-ketchup"}, {"m-mayo"}, {"m-bbq"}}}},
       {{"Ketçap", 1000 * 100000}, {"Mayonez", 1000 * 100000}, {"Barbekü", 1000 * 100000 + 700}}},
      {"same sauce twice free", {{"g-sauce", {{"m-ketchup", 2}, {"m-bbq"}}}}, {{"Ketçap", 2000 * 100000}, {"Barbekü", 1000 * 100000 + 700}}},
      {"free units are the cheapest, not the first", {{"g-sauce", {{"m-bbq", 2}, {"m-ketchup"}}}},
       {{"Barbekü", 1000 * 100000}, {"Barbekü", 1000 * 100000 + 700}, {"Ketçap", 1000 * 100000}}},
      {"extra cheese twice", {{"g-extra", {{"m-cheese", 2}}}}, {{"Peynir", 2000 * 100000 + 1000}}},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case keeps one case's build from affecting the next.
    MenuFixture menu;
    auto lines = menu.build(item("burger", c.selections));
    auto summary = optionSummary(lines);
    // Drops the default size line "Normal" so that only the options under test are compared.
    std::erase_if(summary, [](const auto& s) { return s.first == "Normal"; });
    EXPECT_EQ(summary, c.options) << c.name;
  }
}

TEST(BuildLines, RequiredGroupChoiceCarriesItsSurcharge) {
  MenuFixture menu;
  const auto lines = menu.build(item("burger", {{"g-size", {{"m-large"}}}}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].modifierAction, ModifierAction::CHOICE);
  EXPECT_EQ(lines[1].unitPriceMinor, 1500);
  EXPECT_EQ(lines[1].modifierGroupId, "g-size");
  EXPECT_EQ(lines[1].taxCategoryCode, "FOOD");
}

TEST(BuildLines, ComboGetsComponentsWithWeightsAndTheirOwnOptions) {
  MenuFixture menu;
  // The selection for m-burger carries its own nested g-size choice, and g-drink picks m-cola-l.
  const auto lines = menu.build(item("menu", {{"g-main", {{"m-burger", 1, {{"g-size", {{"m-large"}}}}}}}, {"g-drink", {{"m-cola-l"}}}}));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].lineType, LineType::COMBO);
  EXPECT_FALSE(lines[0].kitchenRouteCode);
  EXPECT_EQ(lines[1].lineType, LineType::COMBO_COMPONENT);
  EXPECT_EQ(lines[1].productId, "burger");
  // The component line is priced 0 but keeps the burger's own 17000 price as its allocation
  // weight.
  EXPECT_EQ(lines[1].allocationWeightMinor, 17000);
  EXPECT_EQ(lines[1].unitPriceMinor, 0);
  EXPECT_EQ(lines[1].kitchenRouteCode, "GRILL");
  EXPECT_EQ(lines[2].parentLineId, lines[1].id);
  EXPECT_EQ(lines[2].name, "Büyük");
  EXPECT_EQ(lines[3].productId, "cola");
  // The drink component carries a 300 price and its own 2000 bp tax rate, unlike the burger
  // component.
  EXPECT_EQ(lines[3].unitPriceMinor, 300);
  EXPECT_EQ(lines[3].taxRateBp, 2000);
  // Component lines carry no modifierAction, unlike the option lines under them.
  EXPECT_FALSE(lines[1].modifierAction);
}

TEST(BuildLines, RefusalsCarryTheirCodeAndMessage) {
  struct Case {
    std::function<void(MenuFixture&, OrderItemInput&)> setUp;
    const char* code;
    const char* message;
  };
  // Each case starts from a fresh fixture and a plain burger input, changes one thing, and expects
  // the named code and the exact message. GROUP_MAX counts units, so 2 + 2 + 1 = 5 breaks the
  // limit of 4. An explicitly empty g-size fails its minimum of 1.
  const Case cases[] = {
      {[](auto&, auto& in) { in.quantity = 0; }, "QUANTITY_INVALID", "quantity must be a positive integer, got 0"},
      {[](auto&, auto& in) { in.quantityMilli = 0; }, "QUANTITY_INVALID", "quantityMilli must be a positive integer, got 0"},
      {[](auto&, auto& in) { in.productId = "nope"; }, "PRODUCT_NOT_FOUND", "product nope not in catalog"},
      {[](auto& m, auto&) { m.soldOut.insert("burger"); }, "PRODUCT_UNAVAILABLE", "Burger Klasik is sold out"},
      {[](auto& m, auto&) { m.prices.erase("PRODUCT:burger"); }, "PRICE_MISSING", "no price for Burger Klasik"},
      {[](auto& m, auto&) { m.rates.erase("FOOD"); }, "TAX_RATE_MISSING", "no tax rate for FOOD"},
      {[](auto&, auto& in) { in.labelAmountMinor = 1; in.productId = "cola"; in.quantity = 1; }, "QUANTITY_INVALID",
       "the label amount 1 does not fit the price of Kola"},
      {[](auto&, auto& in) { in.selections = {{"g-main", {}}}; }, "UNKNOWN_GROUP", "group g-main does not belong to Burger Klasik"},
      {[](auto& m, auto&) { m.catalog.modifierGroups.erase("g-extra"); }, "UNKNOWN_GROUP", "group g-extra not in catalog"},
      {[](auto&, auto& in) { in.selections = {{"g-sauce", {{"m-cheese"}}}}; }, "OPTION_NOT_IN_GROUP", "option m-cheese not in group Soslar"},
      {[](auto&, auto& in) { in.selections = {{"g-sauce", {{"m-mayo", 3}}}}; }, "OPTION_QUANTITY", "Mayonez: quantity 3 not allowed"},
      {[](auto&, auto& in) { in.selections = {{"g-sauce", {{"m-mayo"}, {"m-mayo"}}}}; }, "OPTION_DUPLICATE", "Mayonez selected twice"},
      {[](auto& m, auto& in) { m.soldOut.insert("m-mayo"); in.selections = {{"g-sauce", {{"m-mayo"}}}}; }, "OPTION_UNAVAILABLE",
       "Mayonez is sold out"},
      {[](auto& m, auto& in) { m.soldOut.insert("cola"); in.productId = "menu"; }, "PRODUCT_UNAVAILABLE", "Kola is sold out"},
      {[](auto&, auto& in) { in.selections = {{"g-size", {}}}; }, "GROUP_MIN", "Boy: select at least 1"},
      {[](auto&, auto& in) { in.selections = {{"g-sauce", {{"m-mayo", 2}, {"m-ketchup", 2}, {"m-bbq"}}}}; }, "GROUP_MAX",
       "Soslar: select at most 4"},
      {[](auto&, auto& in) { in.selections = {{"g-sauce", {{"m-mayo", 1, {{"g-size", {}}}}}}}; }, "NESTING_TOO_DEEP",
       "Mayonez cannot have sub-selections"},
      {[](auto& m, auto& in) {
         // The new option links to the "menu" combo itself, so choosing it would put a combo
         // inside a combo.
         m.addGroup(kuvel::domain::testing::group("g-menu", "Menü", 0, 1, {kuvel::domain::testing::option("m-in", "İç", false, "menu")}));
         m.product("menu").modifierGroups.push_back({"g-menu", std::nullopt, std::nullopt});
         in.productId = "menu";
         in.selections = {{"g-menu", {{"m-in"}}}};
       },
       "NESTING_TOO_DEEP", "a combo cannot contain a combo"},
      {[](auto& m, auto& in) {
         // A platter whose drink comes with a platter: the second linked option sits two levels down.
         m.addGroup(kuvel::domain::testing::group("g-plate", "Tabak", 0, 1, {kuvel::domain::testing::option("m-plate", "Tabak", false, "platter")}));
         m.product("cola").modifierGroups.push_back({"g-plate", std::nullopt, std::nullopt});
         in.productId = "platter";
         in.selections = {{"g-drink", {{"m-cola", 1, {{"g-plate", {{"m-plate"}}}}}}}};
       },
       "NESTING_TOO_DEEP", "Tabak: nesting deeper than 2"},
  };
  for (const auto& c : cases) {
    MenuFixture menu;
    auto in = item("burger");
    c.setUp(menu, in);
    try {
      menu.build(in);
      // Reached only when build returns without throwing the expected refusal.
      ADD_FAILURE() << "accepted, expected " << c.code;
    } catch (const DomainError& error) {
      // Both the code and the full message must match.
      EXPECT_EQ(error.code(), c.code);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(BuildLines, ScaleLabelSetsQuantityAndPrice) {
  MenuFixture menu;
  // Cola is priced 2500 per 1000 milli-units for this test.
  menu.prices["PRODUCT:cola"] = 2500;
  auto in = item("cola");
  in.labelAmountMinor = 1234;
  const auto lines = menu.build(in);
  // At 2500, 494 milli-units cost 1235, one more than the label, so the unit price drops to 2498,
  // giving 494 × 2498 / 1000 = 1234.01.
  EXPECT_EQ(lines[0].quantityMilli, 494);
  EXPECT_EQ(lines[0].unitPriceMinor, 2498);
}

TEST(FitLabelAmount, FindsAQuantityOrNothing) {
  EXPECT_EQ(fitLabelAmount(2500, 1234), (FittedLabel{494, 2498}));
  // When the quantity fits the label exactly, the price stays unchanged: 494 × 2500 / 1000 = 1235.
  EXPECT_EQ(fitLabelAmount(2500, 1235), (FittedLabel{494, 2500}));
  // 3000 / 12000 = 0.25, so the quantity is 250 milli-units at the full price.
  EXPECT_EQ(fitLabelAmount(12000, 3000), (FittedLabel{250, 12000}));
  // A zero price or a zero label amount yields no fit at all.
  EXPECT_FALSE(fitLabelAmount(0, 100));
  EXPECT_FALSE(fitLabelAmount(100, 0));
  EXPECT_FALSE(fitLabelAmount(1000000, 1)); // less than one gram's worth
}

} // namespace
