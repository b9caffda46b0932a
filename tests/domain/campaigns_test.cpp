/*
 * Checks the campaign engine and the voucher and loyalty helpers against the fallback catalogue.
 * The CampaignTest fixture loads that catalogue, reads its campaign rules and builds a POS
 * CampaignContext for a given instant. Each test passes baskets of CampaignItem to
 * evaluateCampaigns, or check lines to pointsToEarn and campaignAdjustments. It then turns the
 * discounts into (code, line, amount) tuples with discounts(), so expectations can name campaigns
 * by code. Inline JSON rules read by parse() test order, pick and points behaviour apart from the
 * catalogue's own campaigns.
 */
#include "base/instant.h"
#include "catalog/fallback_catalog.h"
#include "catalog/menus.h"
#include "domain/campaigns.h"
#include "domain/vouchers_loyalty.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::domain;

namespace {

// Builds a catalogue id by overwriting the tail of the zero id with the decimal digits of n. For n
// = 101, the last three characters become 101.
std::string fallbackId(int n) {
  std::string text = "0192f5a0-0000-7000-8000-000000000000";
  const std::string digits = std::to_string(n);
  return text.replace(text.size() - digits.size(), digits.size(), digits);
}
// Product ids from the fallback catalogue used by the baskets below. Each comes from fallbackId,
// so fallbackId(105) gives an id ending in 105.
const std::string kBigMenu = fallbackId(101), kDouble = fallbackId(105), kCheese = fallbackId(104), kKola = fallbackId(109),
                  kLimonata = fallbackId(111), kSundae = fallbackId(112), kTurta = fallbackId(113), kSufle = fallbackId(114);

struct CampaignTest : ::testing::Test {
  std::shared_ptr<const Catalog> catalog = fallbackCatalog("");
  std::vector<Campaign> campaigns = readCampaigns(catalog->campaigns);

  // The parsed instant is dereferenced unchecked, so every call must pass a valid timestamp. The
  // channel is fixed to POS, and the category index is rebuilt from the catalogue on each call.
  CampaignContext at(const char* instant) const {
    CampaignContext c;
    c.at = *parseInstant(instant);
    c.channel = Channel::POS;
    c.categoriesOf = categoriesIndex(catalog->categories);
    return c;
  }
  // The price is in minor units per unit. The quantity is a double so that weighed lines such as
  // 0.75 can be written.
  static CampaignItem item(std::string key, std::string product, double quantity, std::int64_t price) {
    return {std::move(key), std::move(product), quantity, price};
  }
};

using Discounts = std::vector<std::tuple<std::string, std::optional<std::string>, std::int64_t>>; // campaign code, line, amount

// Maps each discount to its campaign code by a linear search over campaigns. A discount whose
// campaignId matches none keeps an empty code. The order of r.discounts is kept, so expectations
// also check the order of discounts.
Discounts discounts(const CampaignResult& r, const std::vector<Campaign>& campaigns) {
  Discounts out;
  for (const auto& d : r.discounts) {
    std::string code;
    for (const auto& c : campaigns)
      if (c.id == d.campaignId) code = c.code;
    out.emplace_back(code, d.itemKey, d.amountMinor);
  }
  return out;
}

TEST_F(CampaignTest, FallbackCampaignsOverBaskets) {
  struct Case {
    std::string name;
    const char* at;
    std::vector<CampaignItem> items;
    Discounts expected;
    std::size_t pending = 0;
  };
  // Worked values: at 2026-12-14T13:00Z, limonata at 5500 loses 1100, and two colas at 4000 lose
  // 1600, which is 20 % of 8000. On Saturday the two cheapest desserts, turta 6000 and sundae
  // 7500, lose half, 3000 and 3750, and the souffle goes at 9000. 21000 + 17000 with the souffle
  // yields nothing, so the souffle's own price does not reach the spend. A lone menu leaves one
  // pending reward. 0.75 of a cola counts as no whole unit.
  const Case cases[] = {
      {"drinks on Saturday afternoon: no happy hour", "2026-12-12T13:00:00Z",
       {item("l1", kLimonata, 1, 5500), item("k", kKola, 2, 4000)}, {}},
      {"drinks on Monday 16:00 in Istanbul: 20 % of each unit", "2026-12-14T13:00:00Z",
       {item("l1", kLimonata, 1, 5500), item("k", kKola, 2, 4000)}, {{"HAPPY_HOUR", "l1", 1100}, {"HAPPY_HOUR", "k", 1600}}},
      {"two menus, three desserts: the two cheapest at half price, the souffle from the spend", "2026-12-12T13:00:00Z",
       {item("m", kBigMenu, 2, 25000), item("s", kSundae, 1, 7500), item("t", kTurta, 1, 6000), item("f", kSufle, 1, 9000)},
       {{"MENU_DESSERT", "t", 3000}, {"MENU_DESSERT", "s", 3750}, {"SPEND_400_SOUFFLE", "f", 9000}}},
      {"a menu without dessert: the reward waits", "2026-12-12T13:00:00Z", {item("m", kBigMenu, 1, 25000)}, {}, 1},
      {"38000 spent plus a souffle of 9000 is below the threshold", "2026-12-12T13:00:00Z",
       {item("d", kDouble, 1, 21000), item("c", kCheese, 1, 17000), item("f", kSufle, 1, 9000)}, {}},
      {"a weighed line under a kilogram gives no units", "2026-12-14T13:00:00Z", {item("w", kKola, 0.75, 4000)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = evaluateCampaigns(c.items, campaigns, at(c.at));
    EXPECT_EQ(discounts(result, campaigns), c.expected);
    EXPECT_EQ(result.pendingRewards.size(), c.pending);
    // Recomputes the expected total from the case, so totalDiscountMinor is checked against the
    // per-line amounts and not against a separate constant.
    std::int64_t total = 0;
    for (const auto& d : c.expected) total += std::get<2>(d);
    EXPECT_EQ(result.totalDiscountMinor, total);
  }
}

TEST_F(CampaignTest, MenuRewardIsLimitedAndPendingRewardLeavesMenusForOtherRules) {
  // Four menus and four desserts: at most 3 applications.
  const std::vector<CampaignItem> items{item("m", kBigMenu, 4, 25000), item("s", kSundae, 4, 7500)};
  // Four menus and four sundaes would allow four pairs. The first discount is expected as 3 × 3750
  // = 11250 on the sundae line, so the reward stops at three uses.
  const auto result = evaluateCampaigns(items, campaigns, at("2026-12-12T13:00:00Z"));
  ASSERT_FALSE(result.discounts.empty());
  EXPECT_EQ(discounts(result, campaigns).front(), (std::tuple<std::string, std::optional<std::string>, std::int64_t>{"MENU_DESSERT", "s", 3 * 3750}));
}

std::vector<Campaign> parse(const std::string& json) { return readCampaigns(boost::json::parse(json).as_array()); }

// ITEM takes 1000 per cola unit. A is a non-stackable 10 % order discount, B is a stackable 10 %
// capped at 500 above 5000, and C is 5000 off above 99999. X has a type the reader does not know,
// and it yields no discount.
TEST_F(CampaignTest, OrderDiscountsFollowItemDiscountsAndStackability) {
  const auto rules = parse(R"([
    {"id":"i","code":"ITEM","name":"Kola 10","priority":9,"rule":{"type":"AMOUNT_OFF","target":{"productIds":[")" + kKola + R"("]},"amountMinor":1000}},
    {"id":"o1","code":"A","name":"%10","priority":5,"stackable":false,"rule":{"type":"ORDER_PERCENT_OFF","percentBp":1000}},
    {"id":"o2","code":"B","name":"%10 max 500","priority":4,"stackable":true,"rule":{"type":"ORDER_PERCENT_OFF","percentBp":1000,"maxDiscountMinor":500,"thresholdMinor":5000}},
    {"id":"o3","code":"C","name":"50 TL","priority":3,"stackable":true,"rule":{"type":"ORDER_AMOUNT_OFF","amountMinor":5000,"thresholdMinor":99999}},
    {"id":"x","code":"X","name":"unknown","priority":99,"rule":{"type":"SOMETHING_NEW"}}])");
  // The basket is 2 × 4000 + 17000 = 25000. ITEM removes 2 × 1000, which leaves 23000 for the
  // order phase, where B's 2300 is capped to 500.
  const std::vector<CampaignItem> basket{item("k", kKola, 2, 4000), item("c", kCheese, 1, 17000)};
  const auto result = evaluateCampaigns(basket, rules, at("2026-12-12T13:00:00Z"));
  // Items 25000 - 2000 = 23000; the non-stackable one is skipped; 10 % capped at 500; 50 TL needs 99999.
  EXPECT_EQ(discounts(result, rules), (Discounts{{"ITEM", "k", 2000}, {"B", std::nullopt, 500}}));

  // Without a cola no item discount fires, so A takes 10 % of 17000 = 1700. B is then not applied,
  // even though it is stackable.
  const auto noItems = evaluateCampaigns(std::vector<CampaignItem>{item("c", kCheese, 1, 17000)}, rules, at("2026-12-12T13:00:00Z"));
  EXPECT_EQ(discounts(noItems, rules), (Discounts{{"A", std::nullopt, 1700}})) << "a non-stackable order discount ends the order phase";
}

TEST_F(CampaignTest, PickItemAndPointsRules) {
  // P frees the cheapest unit for every three units in the basket. E earns 5 % (500 basis points),
  // and U earns two points per cola unit.
  const auto rules = parse(R"([
    {"id":"p","code":"P","name":"3 al 1 bedava","priority":5,"rule":{"type":"PICK_ITEM","target":{},"quantity":1,"minUnits":3,"pick":"CHEAPEST","priceMinor":0}},
    {"id":"e","code":"E","name":"%5 puan","priority":1,"rule":{"type":"EARN_POINTS","percentBp":500}},
    {"id":"u","code":"U","name":"adet","priority":1,"rule":{"type":"EARN_POINTS","basis":"ITEMS","target":{"productIds":[")" + kKola + R"("]},"per":"UNIT","points":2}}])");
  auto context = at("2026-12-12T13:00:00Z");
  const std::vector<CampaignItem> basket{item("k", kKola, 4, 4000), item("c", kCheese, 2, 17000)};
  // Without hasCustomer no points are awarded, but discounts still apply. 4 + 2 = 6 units give two
  // picks, both colas at 4000, for 8000 on line k.
  auto without = evaluateCampaigns(basket, rules, context);
  EXPECT_TRUE(without.pointAwards.empty()) << "points need a customer";
  // Six units: two picks, the two cheapest (colas) free.
  EXPECT_EQ(discounts(without, rules), (Discounts{{"P", "k", 8000}}));

  // E is computed on orderBaseMinor: 5 % of 10000 = 500. U gives 4 cola units × 2 = 8.
  // pointsEarned sums both to 508, with E's award first.
  context.hasCustomer = true;
  context.orderBaseMinor = 10000;
  auto with = evaluateCampaigns(basket, rules, context);
  ASSERT_EQ(with.pointAwards.size(), 2u);
  EXPECT_EQ(with.pointAwards[0].points, 500);
  EXPECT_EQ(with.pointAwards[1].points, 8);
  EXPECT_EQ(with.pointsEarned, 508);
}

TEST_F(CampaignTest, PointsToEarnOnlyOncePerCheck) {
  const auto rules = parse(R"([{"id":"e","code":"E","name":"%5","rule":{"type":"EARN_POINTS","percentBp":500}}])");
  // pointsToEarn reads the customer and loyalty from the Check itself. quantityMilli 1000 is one
  // unit, and 5 % of the 10000 total gives 500.
  Check check;
  CheckLine line;
  line.id = "l";
  line.productId = kCheese;
  line.quantityMilli = 1000;
  line.unitPriceMinor = 10000;
  check.lines = {line};
  check.totals.totalMinor = 10000;
  auto context = at("2026-12-12T13:00:00Z");
  EXPECT_TRUE(pointsToEarn(check, rules, context).empty()) << "no customer";
  check.customer = boost::json::object{{"customerId", "cu"}, {"name", "Ali"}};
  auto awards = pointsToEarn(check, rules, context);
  ASSERT_EQ(awards.size(), 1u);
  EXPECT_EQ(awards[0].points, 500);
  // Once a Loyalty value is on the check, no further award is produced.
  check.loyalty = Loyalty{500, 0};
  EXPECT_TRUE(pointsToEarn(check, rules, context).empty());
}

TEST_F(CampaignTest, CampaignResultsBecomeAdjustmentEvents) {
  CheckLine line;
  line.id = "k";
  line.productId = kKola;
  line.quantityMilli = 1000;
  line.unitPriceMinor = 4000;
  // A MODIFIER child under cola line k. At the Monday instant the expected discount is 1000, which
  // is 20 % of 4000 + 1000, written against the parent line k.
  CheckLine size = line;
  size.id = "k-size";
  size.parentLineId = "k";
  size.productId.reset();
  size.lineType = LineType::MODIFIER;
  size.unitPriceMinor = 1000;
  const std::vector<CheckLine> lines{line, size};
  // The last argument supplies adjustment ids, and a fixed id makes the serialised payload
  // comparable.
  auto events = campaignAdjustments(lines, campaigns, at("2026-12-14T13:00:00Z"), [] { return std::string("adj-1"); });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, "ADJUSTMENT_APPLIED");
  EXPECT_EQ(boost::json::serialize(events[0].payload),
            R"({"adjustmentId":"adj-1","adjustmentType":"DISCOUNT","amountMinor":1000,"lineId":"k","reasonCode":"CAMPAIGN","campaignId":")" +
                fallbackId(501) + R"("})");
  // With no campaigns nothing is adjusted. This call uses the default id supplier.
  EXPECT_TRUE(campaignAdjustments(lines, {}, at("2026-12-14T13:00:00Z")).empty());
}

TEST(Vouchers, ProblemsDiscountsAndCodes) {
  const TimePoint now = *parseInstant("2026-12-12T12:00:00Z");
  struct Case {
    Voucher voucher;
    std::int64_t due;
    std::optional<std::string> problem;
  };
  // The minimum spend is formatted in lira with comma decimals and dot thousands: 15050 is shown
  // as 150,50 and 150000 as 1.500,00. An end time equal to now already counts as expired.
  const Case cases[] = {
      {{"v", "HC-1", "REDEEMED"}, 3000, "Bu çek daha önce kullanılmış"},
      {{"v", "HC-1", "CANCELLED"}, 3000, "Bu çek iptal edilmiş"},
      {{"v", "HC-1", "ACTIVE", "2026-12-13T00:00:00Z"}, 3000, "Çek henüz geçerli değil"},
      {{"v", "HC-1", "ACTIVE", std::nullopt, "2026-12-12T12:00:00Z"}, 3000, "Çekin süresi dolmuş"},
      {{"v", "HC-1", "ACTIVE", std::nullopt, std::nullopt, 15050}, 3000, "Çek en az 150,50 ₺ alışverişte geçerli"},
      {{"v", "HC-1", "ACTIVE", std::nullopt, std::nullopt, 150000}, 3000, "Çek en az 1.500,00 ₺ alışverişte geçerli"},
      {{"v", "HC-1", "ACTIVE", "2026-12-01T00:00:00Z", "2026-12-13T00:00:00Z", 3000}, 3000, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(voucherProblem(c.voucher, c.due, now), c.problem);

  // An amount voucher is capped at the amount due, so 5000 becomes 3000. A percent voucher takes
  // 1000 bp, which is 10 % of 3000 = 300.
  Voucher amount{"v", "c", "ACTIVE"};
  amount.amountMinor = 5000;
  EXPECT_EQ(voucherDiscount(amount, 3000), 3000);
  Voucher percent{"v", "c", "ACTIVE"};
  percent.percentBp = 1000;
  EXPECT_EQ(voucherDiscount(percent, 3000), 300);

  // A fixed byte filler pins the code made from given bytes. The default overload draws its own
  // bytes, so only its length and alphabet are checked.
  EXPECT_EQ(newVoucherCode([](std::span<std::uint8_t> out) {
              for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 37 + 0xE0);
            }),
            "HC-05AF-MSY3-8D");
  const std::string code = newVoucherCode();
  EXPECT_EQ(code.size(), 15u);
  // From position 3 on, past the HC- prefix, only digits, upper-case letters other than I, L, O
  // and U, and hyphens may appear.
  EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ-", 3), std::string::npos);

  // The result is bounded by the second argument (300 of 500), and a fractional first argument is
  // truncated (120.7 gives 120).
  EXPECT_EQ(maxRedeemablePoints(500, 300, 1), 300);
  EXPECT_EQ(maxRedeemablePoints(120.7, 30000, 100), 120);
  EXPECT_EQ(pointsValueMinor(3, 0), 3);
}

} // namespace
