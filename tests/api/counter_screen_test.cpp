// What the counter screen reads from the core besides the check: the products sold most, the change
// of each tender, option prices, and whether this counter can take cards at all.
#include "api/counter_extra_methods.h"
#include "api/counter_screen_methods.h"
#include "catalog/fallback_catalog.h"
#include "counter_fixture.h"

#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

using test::kAyran;
using test::kSouffle;

// The base Counter constructor has already booted by the time this body runs, so the screen and
// extra methods are added to an api that is connected and has a sale runtime.
struct ScreenCounter : test::Counter {
  ScreenCounter() {
    api::addCounterScreenMethods(api, boot);
    api::addCounterExtraMethods(api, boot, host, store);
  }
  std::string add(const std::string& productId) {
    const auto added = result("session.addItem", {{"item", json::object{{"productId", productId}}}});
    EXPECT_EQ(added.at("ok"), json::value(true)) << json::serialize(added);
    // Reads the id of the last line, which relies on session.addItem appending the new line to the
    // end of the check.
    return std::string(added.at("check").at("lines").as_array().back().at("id").as_string());
  }
};

// Compares the productIds array as serialised text, so both order and content must match.
std::string idsOf(const json::object& answer) { return json::serialize(answer.at("productIds")); }

} // namespace

TEST(CounterScreen, TheProductsSoldMostComeFirstAndVoidedLinesDoNotCount) {
  ScreenCounter counter;
  EXPECT_EQ(idsOf(counter.result("counter.topProducts")), "[]");
  const auto souffle = counter.add(kSouffle);
  const auto ayran = counter.add(kAyran);
  // After this update the ayran line has quantity 3 and the soufflé line has 1, so ayran ranks
  // first. With count 1 only ayran is left.
  counter.result("session.updateLine", {{"lineId", ayran}, {"quantity", 3}});
  EXPECT_EQ(idsOf(counter.result("counter.topProducts")), json::serialize(json::array{kAyran, kSouffle}));
  EXPECT_EQ(idsOf(counter.result("counter.topProducts", {{"count", 1}})), json::serialize(json::array{kAyran}));

  // Voiding the soufflé line removes soufflé from the ranking altogether rather than just lowering
  // it, so voided lines add nothing to the counts.
  counter.result("session.voidLine", {{"lineId", souffle}, {"reasonCode", "Yanlış sipariş"}});
  EXPECT_EQ(idsOf(counter.result("counter.topProducts")), json::serialize(json::array{kAyran}));
}

TEST(CounterScreen, EachTenderCarriesItsOwnChange) {
  ScreenCounter counter;
  counter.add(kSouffle); // 90 ₺
  // The check is 9000 minor. The first tender covers 5000 with 10000 handed over, so its change is
  // 5000. The second covers 4000 with no tenderedMinor, so its change is 0. Together they cover
  // 9000, leaving remainingMinor 0, and changeMinor is the sum 5000.
  const auto plan = counter.result(
      "counter.tenders", json::parse(R"({"tenders":[{"amountMinor":5000,"tenderedMinor":10000},{"amountMinor":4000}],"persons":2})")
                             .as_object());
  ASSERT_EQ(plan.at("ok"), json::value(true)) << json::serialize(plan);
  EXPECT_EQ(json::serialize(plan.at("changes")), "[5000,0]");
  EXPECT_EQ(plan.at("changeMinor"), json::value(5000));
  EXPECT_EQ(plan.at("remainingMinor"), json::value(0));
}

TEST(CounterScreen, OptionsCarryTheirPrice) {
  ScreenCounter counter;
  const auto display = counter.result("catalog.display");
  ASSERT_EQ(display.at("ok"), json::value(true)) << json::serialize(display);
  std::map<std::string, std::int64_t> prices;
  for (const auto& [id, group] : display.at("optionGroups").as_object())
    if (group.at("code") == "PATATES_BOY")
      for (const auto& option : group.at("options").as_array()) prices[std::string(option.at("name").as_string())] = option.at("priceMinor").as_int64();
  // In the built-in catalogue's PATATES_BOY group, Orta costs nothing extra and Büyük adds 1500
  // minor.
  EXPECT_EQ(prices, (std::map<std::string, std::int64_t>{{"Büyük", 1500}, {"Orta", 0}}));
}

TEST(CounterScreen, ACounterWithoutARegisterSaysItTakesNoCards) {
  ScreenCounter counter; // the fixture's counter has a wired register
  EXPECT_EQ(counter.result("counter.paymentOptions").at("cardsAccepted"), json::value(true));
  EXPECT_EQ(counter.result("fiscal.badge").at("cardsAccepted"), json::value(true));

  // Replacing the stored config with an empty object drops the fiscal bridge. restart(false) then
  // rebuilds the runtime from the store, and settle lets that boot finish before the next
  // questions.
  counter.store.set(std::string("pos:") + test::kCounterId + ":config", "{}");
  counter.boot.restart(false);
  counter.host.settle();
  EXPECT_EQ(counter.result("counter.paymentOptions").at("cardsAccepted"), json::value(false));
  EXPECT_EQ(counter.result("fiscal.badge").at("cardsAccepted"), json::value(false));
}
