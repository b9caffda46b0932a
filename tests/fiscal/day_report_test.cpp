/*
 * Builds a day of ten checks from event stories, plus a few courier checks set up field by field.
 * It runs them through aggregateDayReport, dayReportJson and courierCash and compares each figure
 * with numbers worked out by hand. Each small builder emits one event payload as JSON text, which
 * a Story applies in order. storeDay supplies the lookups for campaigns, table areas, costs and
 * categories, and answers nullopt for anything unknown so the fallback rows are exercised. Only
 * checks on the options' business date count, which is why check 10 sits on the day before.
 */
#include "domain/check_story.h"
#include "fiscal/day_end_couriers.h"
#include "fiscal/day_report.h"

#include <boost/json/serialize.hpp>

#include <gmock/gmock.h>

using namespace kuvel;
using namespace kuvel::fiscal;
using kuvel::domain::Check;
using kuvel::domain::testing::lineJson;
using kuvel::domain::testing::Story;
using ::testing::ElementsAre;

namespace {

// Starts from the line JSON that lineJson writes and patches in a real product id and name by
// plain text replacement. Each pattern must appear in that text exactly as written, because if
// find returns npos then string::replace throws std::out_of_range. An empty parent makes a PRODUCT
// line and any parent makes a MODIFIER under that line id, as with the free extra on check 7.
std::string product(const std::string& id, const std::string& productId, const std::string& name, std::int64_t priceMinor,
                    std::int64_t quantityMilli = 1000, std::int64_t rateBp = 1000, const std::string& parent = "") {
  std::string json = lineJson(id, priceMinor, quantityMilli, parent, parent.empty() ? "PRODUCT" : "MODIFIER", rateBp);
  const auto replace = [&](const std::string& from, const std::string& to) { json.replace(json.find(from), from.size(), to); };
  replace(R"("productId":null)", R"("productId":")" + productId + "\"");
  replace(R"("name":"Line )" + id + "\"", R"("name":")" + name + "\"");
  return json;
}

// The extra text is spliced in just before the closing brace, so it must begin with a comma, as
// the tableId and externalOrder fragments do.
std::string opened(int number, const std::string& channel, const std::string& service, const std::string& extra = "",
                   const std::string& date = "2026-12-12") {
  return R"({"businessDate":")" + date + R"(","displayNumber":)" + std::to_string(number) + R"(,"channel":")" + channel +
         R"(","serviceType":")" + service + R"(","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":3)" + extra + "}";
}

// Each payment is started, captured and given a fiscal receipt on device f1, with zNo 2 and a
// total equal to the amount. The fiscal row therefore counts one receipt per pay call, including
// on checks that are later voided or left open.
void pay(Story& story, const std::string& id, const std::string& type, std::int64_t amount) {
  story.apply("PAYMENT_STARTED", R"({"paymentId":")" + id + R"(","paymentMethodId":"m-)" + type + R"(","paymentType":")" + type +
                                     R"(","amountMinor":)" + std::to_string(amount) + "}");
  story.apply("PAYMENT_CAPTURED", R"({"paymentId":")" + id + R"("})");
  story.apply("FISCAL_RECEIPT_ISSUED", R"({"receiptId":"r-)" + id + R"(","fiscalDeviceId":"f1","receiptNo":"1","zNo":"2","totalMinor":)" +
                                           std::to_string(amount) + R"(,"paymentIds":[")" + id + R"("]})");
}

// The amount may be less than the refunded payment, as with 4000 of the 10000 on check 7.
void refund(Story& story, const std::string& id, const std::string& of, std::int64_t amount) {
  story.apply("REFUND_ISSUED", R"({"paymentId":")" + id + R"(","refundedPaymentId":")" + of + R"(","amountMinor":)" + std::to_string(amount) + "}");
}

// With no campaign the adjustment is a manual one approved by m1; with a campaign it carries the
// campaign id instead. That choice decides whether it is reported under campaigns or under manual
// discounts.
void adjust(Story& story, const std::string& id, const std::string& type, std::int64_t amount, const std::string& reason,
            const std::string& campaign = "") {
  story.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":")" + id + R"(","adjustmentType":")" + type + R"(","amountMinor":)" +
                                        std::to_string(amount) + R"(,"reasonCode":")" + reason + "\"" +
                                        (campaign.empty() ? std::string(R"(,"approvedByUserId":"m1")") : R"(,"campaignId":")" + campaign + "\"") +
                                        "}");
}

// Ten checks of one store. Rates are 10 % but for the kebap (20 %).
std::vector<Check> tenChecks() {
  std::vector<Check> checks;
  const std::string ayran = "p-ayran", burger = "p-burger", kebap = "p-kebap";
  { // 1: table in the Salon, two ayran, cash, closed
    Story s("c01");
    s.apply("CHECK_OPENED", opened(1, "POS", "DINE_IN", R"(,"tableId":"t-salon-1")"));
    s.addLines(product("a", ayran, "Ayran", 2500, 2000));
    pay(s, "p1", "CASH", 5000);
    s.apply("CHECK_CLOSED");
    checks.push_back(s.check());
  }
  { // 2: table of no known area, one burger, the lunch campaign twice, card, closed
    Story s("c02");
    s.apply("CHECK_OPENED", opened(2, "POS", "DINE_IN", R"(,"tableId":"t-gone")"));
    s.addLines(product("b", burger, "Burger", 20000));
    adjust(s, "ad1", "DISCOUNT", 1000, "CAMPAIGN", "camp-lunch");
    adjust(s, "ad2", "DISCOUNT", 1000, "CAMPAIGN", "camp-lunch");
    pay(s, "p2", "CARD", 18000);
    s.apply("CHECK_CLOSED");
    checks.push_back(s.check());
  }
  { // 3: kiosk take-away, burger with the campaign once, card, paid but not closed
    Story s("c03");
    s.apply("CHECK_OPENED", opened(3, "KIOSK", "TAKEAWAY"));
    s.addLines(product("b", burger, "Burger", 20000));
    adjust(s, "ad3", "DISCOUNT", 2000, "CAMPAIGN", "camp-lunch");
    pay(s, "p3", "CARD", 18000);
    checks.push_back(s.check());
  }
  { // 4: platform delivery, ayran, a manual discount and a service charge, cash, closed
    Story s("c04");
    s.apply("CHECK_OPENED", opened(4, "DELIVERY_PLATFORM", "DELIVERY", R"(,"externalOrder":{"platform":"GETIR","orderId":"o1"})"));
    s.addLines(product("a", ayran, "Ayran", 2500));
    adjust(s, "ad4", "DISCOUNT", 500, "STAFF");
    adjust(s, "ad5", "SERVICE_CHARGE", 300, "SERVICE");
    pay(s, "p4", "CASH", 2300);
    s.apply("CHECK_CLOSED");
    checks.push_back(s.check());
  }
  { // 5: paid by card, refunded in full and voided
    Story s("c05");
    s.apply("CHECK_OPENED", opened(5, "POS", "TAKEAWAY"));
    s.addLines(product("b", burger, "Burger", 20000));
    pay(s, "p5", "CARD", 20000);
    refund(s, "p5r", "p5", 20000);
    s.apply("CHECK_VOIDED", R"({"reasonCode":"CUSTOMER_LEFT","approvedByUserId":"m1"})");
    checks.push_back(s.check());
  }
  { // 6: merged into another check
    Story s("c06");
    s.apply("CHECK_OPENED", opened(6, "POS", "TAKEAWAY"));
    s.addLines(product("a", ayran, "Ayran", 2500));
    // Merged out into c09 without any payment; the test expects it in no list, whether sold,
    // voided or open.
    s.apply("CHECK_MERGED_OUT", R"({"targetCheckId":"c09"})");
    checks.push_back(s.check());
  }
  { // 7: dine-in without a table, kebap with a free extra, cash, closed, then 40 ₺ refunded
    Story s("c07");
    s.apply("CHECK_OPENED", opened(7, "POS", "DINE_IN"));
    // Two lines go into one addLines call, joined by a comma. The modifier x points at k and is
    // priced 0, yet its product cost of 100 shows up on the kebap's row.
    s.addLines(product("k", kebap, "Kebap", 10000, 1000, 2000) + "," + product("x", "p-aci", "Acı", 0, 1000, 2000, "k"));
    pay(s, "p7", "CASH", 10000);
    s.apply("CHECK_CLOSED");
    refund(s, "p7r", "p7", 4000);
    checks.push_back(s.check());
  }
  { // 8: still open: half paid by card, and that refunded
    Story s("c08");
    s.apply("CHECK_OPENED", opened(8, "POS", "TAKEAWAY"));
    s.addLines(product("a", ayran, "Ayran", 2500, 2000));
    pay(s, "p8", "CARD", 2500);
    refund(s, "p8r", "p8", 2500);
    checks.push_back(s.check());
  }
  { // 9: still open: the ayran voided, a payment whose outcome is unknown
    Story s("c09");
    s.apply("CHECK_OPENED", opened(9, "POS", "TAKEAWAY"));
    s.addLines(product("b", burger, "Burger", 20000) + "," + product("a", ayran, "Ayran", 2500));
    s.apply("LINE_VOIDED", R"({"lineId":"a","reasonCode":"WRONG_ITEM"})");
    // Started but never captured, then marked unknown, so it counts as the one unknown payment and
    // leaves the burger's 20000 due.
    s.apply("PAYMENT_STARTED", R"({"paymentId":"p9","paymentMethodId":"m-CARD","paymentType":"CARD","amountMinor":20000})");
    s.apply("PAYMENT_MARKED_UNKNOWN", R"({"paymentId":"p9"})");
    checks.push_back(s.check());
  }
  { // 10: the day before
    Story s("c10");
    s.apply("CHECK_OPENED", opened(10, "POS", "TAKEAWAY", "", "2026-12-11"));
    s.addLines(product("b", burger, "Burger", 7500));
    pay(s, "p10", "CASH", 7500);
    s.apply("CHECK_CLOSED");
    checks.push_back(s.check());
  }
  return checks;
}

// Each lookup knows one or two ids, so t-gone, the table-less check and the ayran's cost and
// category all fall back to default rows.
DayReportOptions storeDay() {
  DayReportOptions options;
  options.businessDate = "2026-12-12";
  options.campaignName = [](const std::string& id) -> std::optional<std::string> {
    if (id == "camp-lunch") return "Öğle menüsü";
    return std::nullopt;
  };
  options.areaOf = [](const std::string& table) -> std::optional<std::string> {
    if (table == "t-salon-1") return "Salon";
    return std::nullopt;
  };
  options.costOf = [](const std::string& productId) -> std::optional<std::int64_t> {
    if (productId == "p-burger") return 8000;
    if (productId == "p-aci") return 100;
    return std::nullopt;
  };
  options.categoryOf = [](const std::string& productId) -> std::optional<ProductCategory> {
    if (productId == "p-burger" || productId == "p-kebap") return ProductCategory{"cat-main", "Ana yemek"};
    return std::nullopt;
  };
  return options;
}

TEST(DayReport, TenChecksAddUpToTheFiguresWorkedOutByHand) {
  const auto checks = tenChecks();
  // The expected sales figures tie together as follows. 57500 − 4500 of discounts (1000 + 1000 +
  // 2000 + 500) + 300 of service charge = 53300. Less the 4000 refund that gives 49300. Tax is
  // 3936 + 1667 = 5603, and 53300 / 5 checks = 10660.
  const DayReport r = aggregateDayReport(checks, storeDay());

  // Sold: checks 1, 2, 3, 4 and 7. Gross 5000 + 20000 + 20000 + 2500 + 10000; total 5000 + 18000 +
  // 18000 + 2300 + 10000. Tax at 10 %: 5000 → 455, 18000 → 1636 (twice), 2300 → 209; at 20 %:
  // 10000 → 1667. Only check 7's refund is a sales refund (5's is voided, 8's open).
  EXPECT_EQ(r.sales, (SalesFigures{5, 57500, 4500, 300, 53300, 4000, 49300, 5603, 10660}));
  // At 10 % the gross is 43300 = 5000 + 18000 + 18000 + 2300, the tax is 455 + 1636 + 1636 + 209 =
  // 3936 and the net is 39364. The 20 % row is check 7's 10000 alone.
  EXPECT_THAT(r.taxes, ElementsAre(TaxFigures{1000, 39364, 3936, 43300}, TaxFigures{2000, 8333, 1667, 10000}));
  // Every check counts: card 18000 + 18000 + 20000 + 2500 charged, 20000 + 2500 refunded.
  EXPECT_THAT(r.payments, ElementsAre(PaymentFigures{PaymentType::CARD, 4, 58500, 2, 22500, 36000},
                                      PaymentFigures{PaymentType::CASH, 3, 17300, 1, 4000, 13300}));
  // POS's 33000 is 5000 + 18000 + 10000 from checks 1, 2 and 7, which are also the three dine-in
  // checks. Cash's 17300 above comes from checks 1, 4 and 7, with check 10 left out by its date.
  EXPECT_THAT(r.channels, ElementsAre(ChannelFigures{Channel::POS, 3, 33000}, ChannelFigures{Channel::KIOSK, 1, 18000},
                                      ChannelFigures{Channel::DELIVERY_PLATFORM, 1, 2300}));
  EXPECT_THAT(r.serviceTypes, ElementsAre(ServiceTypeFigures{ServiceType::DINE_IN, 3, 33000}, ServiceTypeFigures{ServiceType::TAKEAWAY, 1, 18000},
                                          ServiceTypeFigures{ServiceType::DELIVERY, 1, 2300}));
  EXPECT_THAT(r.platforms, ElementsAre(PlatformFigures{"GETIR", 1, 2300}));
  // t-gone has no known area and falls under Diğer masalar, while check 7 has no table at all and
  // gets Masa belirtilmemiş. The rows are expected in alphabetical order of name.
  EXPECT_THAT(r.areas, ElementsAre(AreaFigures{"Diğer masalar", 1, 18000}, AreaFigures{"Masa belirtilmemiş", 1, 10000}, AreaFigures{"Salon", 1, 5000}));
  // The campaign twice on check 2 counts that check once.
  EXPECT_THAT(r.campaigns, ElementsAre(CampaignFigures{"camp-lunch", "Öğle menüsü", 2, 4000}));
  // Check 4's staff discount is the only manual discount; its service charge ad5 is in neither
  // this list nor the entry below.
  EXPECT_THAT(r.manualDiscounts, ElementsAre(ManualDiscountFigures{"STAFF", 1, 500}));
  EXPECT_THAT(r.manualAdjustments, ElementsAre(ManualAdjustmentEntry{"c04", 4, AdjustmentType::DISCOUNT, "STAFF", 500, "u1", "m1"}));

  ASSERT_EQ(r.refunds.size(), 3u);
  EXPECT_EQ(r.refunds[0].checkId, "c05"); // at 12:00:06, as check 8's; the tie keeps the checks' order
  EXPECT_EQ(r.refunds[0].amountMinor, 20000);
  EXPECT_EQ(r.refunds[1].checkId, "c08");
  EXPECT_EQ(r.refunds[2].checkId, "c07"); // at 12:00:07
  EXPECT_EQ(r.refunds[2].paymentType, PaymentType::CASH);

  // The merged check is in neither list.
  ASSERT_EQ(r.voidedChecks.size(), 1u);
  // The entry reuses the closedAt the Story stamped on check 5 rather than a fixed time.
  EXPECT_EQ(r.voidedChecks[0], (VoidedCheckEntry{"c05", 5, 20000, "CUSTOMER_LEFT", checks[4].closedAt, true, "u1", "m1"}));
  // Only the line voided on check 9 is listed, with quantity 1.0, its 2500 and no approver.
  EXPECT_THAT(r.voidedLines, ElementsAre(VoidedLineEntry{"c09", 9, "Ayran", 1.0, 2500, "WRONG_ITEM", false, "u1", std::nullopt}));
  EXPECT_EQ(r.expired, (CountTotal{0, 0}));
  EXPECT_EQ(r.open, (CountDue{2, 25000})); // 8: all 5000 due again; 9: 20000
  EXPECT_EQ(r.unknownPayments, 1);

  // Nets per line: 5000 → 4545, 2500 → 2273, 20000 → 18182, 10000 at 20 % → 8333, 0 → 0.
  EXPECT_THAT(r.products, ElementsAre(ProductFigures{"p-burger", "Burger", 2.0, 40000, 36364, 16000},
                                      ProductFigures{"p-kebap", "Kebap", 1.0, 10000, 8333, 100},
                                      ProductFigures{"p-ayran", "Ayran", 3.0, 7500, 6818, std::nullopt}));
  // cat-main adds up the burger and the kebap: 3.0 units, 40000 + 10000 gross and 36364 + 8333 =
  // 44697 net. The uncategorised ayran forms the Grupsuz row with a null id. The products above
  // run in descending gross, and the burger's cost of 16000 is 2 × 8000.
  EXPECT_THAT(r.groups, ElementsAre(GroupFigures{"cat-main", "Ana yemek", 3.0, 50000, 44697}, GroupFigures{std::nullopt, "Grupsuz", 3.0, 7500, 6818}));
  // The fiscal row below sums the seven receipts: 5000 + 18000 + 18000 + 2300 + 20000 + 10000 +
  // 2500 = 75800.
  EXPECT_THAT(r.days, ElementsAre(DayFigures{"2026-12-12", 5, 53300}));
  // Receipts of checks 1, 2, 3, 4, 5, 7 and 8.
  EXPECT_THAT(r.fiscal, ElementsAre(FiscalFigures{"f1", std::nullopt, 7, 75800, {"2"}}));
}

// Setting to widens the report into a range starting at businessDate, so check 10 joins as its own
// day row. A deviceId then narrows it: with pos-2 the test expects empty sales and payments while
// the report still names the device.
TEST(DayReport, DatesAndDeviceLimitWhatIsCovered) {
  const auto checks = tenChecks();
  auto options = storeDay();
  options.businessDate = "2026-12-11";
  options.to = "2026-12-12";
  const auto twoDays = aggregateDayReport(checks, options);
  EXPECT_THAT(twoDays.days, ElementsAre(DayFigures{"2026-12-11", 1, 7500}, DayFigures{"2026-12-12", 5, 53300}));
  EXPECT_EQ(twoDays.toDate, "2026-12-12");

  options.deviceId = "pos-2";
  const auto otherDevice = aggregateDayReport(checks, options);
  EXPECT_EQ(otherDevice.sales, SalesFigures{});
  EXPECT_TRUE(otherDevice.payments.empty());
  EXPECT_EQ(otherDevice.deviceId, "pos-2");
}

// Spot checks of the JSON form: an unset deviceId and an unknown cost are written as null, enums
// as their names, and the average in minor units.
TEST(DayReport, WrittenAsJsonWithItsWireNames) {
  const auto checks = tenChecks();
  const auto json = dayReportJson(aggregateDayReport(checks, storeDay()));
  EXPECT_EQ(json.at("deviceId"), nullptr);
  EXPECT_EQ(json.at("payments").at(0).at("paymentType"), "CARD");
  EXPECT_EQ(json.at("products").at(2).at("costMinor"), nullptr);
  EXPECT_EQ(json.at("sales").at("averageCheckMinor"), 10660);
}

// Builds a PAID delivery check directly, with no events. Only a positive cash amount adds a
// captured cash payment. completed adds a completion at 10:30 against the 10:05 departure, and
// cashReturned fills in the courier's cash-return time.
Check courierCheck(const std::string& id, const std::string& courierId, const std::string& name, std::int64_t cashMinor,
                   bool completed = false, bool cashReturned = false) {
  Check check;
  check.id = id;
  check.serviceType = ServiceType::DELIVERY;
  check.status = CheckStatus::PAID;
  check.fulfillmentStatus = completed ? FulfillmentStatus::COMPLETED : FulfillmentStatus::READY;
  check.courier = domain::Courier{courierId, name, "2026-12-12T10:00:00.000Z", "2026-12-12T10:05:00.000Z",
                                  cashReturned ? std::optional<std::string>("2026-12-12T11:00:00.000Z") : std::nullopt, std::nullopt};
  if (completed) check.completedAt = "2026-12-12T10:30:00.000Z";
  if (cashMinor > 0) {
    domain::CheckPayment cash;
    cash.id = id + "-cash";
    cash.paymentType = PaymentType::CASH;
    cash.amountMinor = cashMinor;
    cash.status = PaymentStatus::CAPTURED;
    check.payments.push_back(cash);
  }
  return check;
}

TEST(CourierCash, OwedCashAndOrdersOnTheRoadPerCourierInTurkishOrder) {
  std::vector<Check> checks{courierCheck("d1", "k-z", "Zeki", 12000), courierCheck("d2", "k-c", "Çetin", 5000, true),
                            courierCheck("d3", "k-c", "Çetin", 3000, true, true), courierCheck("d4", "k-d", "Deniz", 0),
                            courierCheck("d5", "k-c2", "Cem", 4000, true)};
  auto voided = courierCheck("d6", "k-z", "Zeki", 9000);
  voided.status = CheckStatus::VOIDED;
  checks.push_back(voided);

  // Checks not yet completed (d1, d4) are expected in the first list, and those whose cash is
  // still out (d1, d2, d5) in the second, together with the sum of that cash. d3 drops out because
  // its cash came back, and the voided d6 adds nothing to Zeki.
  const auto owed = courierCash(checks);
  ASSERT_EQ(owed.size(), 4u);
  EXPECT_EQ(owed[0], (CourierCash{"k-c2", "Cem", {}, {"d5"}, 4000}));
  EXPECT_EQ(owed[1], (CourierCash{"k-c", "Çetin", {}, {"d2"}, 5000})); // Ç comes after C, before D
  EXPECT_EQ(owed[2], (CourierCash{"k-d", "Deniz", {"d4"}, {}, 0}));
  EXPECT_EQ(owed[3], (CourierCash{"k-z", "Zeki", {"d1"}, {"d1"}, 12000}));

  // The day report counts the same departures; 25 minutes for each completed one.
  for (auto& check : checks) check.businessDate = "2026-12-12";
  DayReportOptions options;
  options.businessDate = "2026-12-12";
  const auto report = aggregateDayReport(checks, options);
  ASSERT_EQ(report.couriers.size(), 4u);
  // Çetin left twice (d2, d3) carrying 5000 + 3000 = 8000, and both trips ran from 10:05 to 10:30.
  EXPECT_EQ(report.couriers[0], (CourierFigures{"k-c", "Çetin", 2, 0, 8000, 25}));
  EXPECT_EQ(report.couriers[1].averageMinutes, std::nullopt); // Zeki: nothing completed
}

} // namespace
