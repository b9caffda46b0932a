/*
 * Tests the integer money helpers: division that rounds halves away from zero, and products with
 * basis-point percentages and thousandth quantities. It also covers tax taken out of gross amounts
 * and range checks against maxSafeInteger, which the messages show to be 2^53 − 1. Further tests
 * cover exact sums, allocation of a total over weights, and tax breakdowns per rate with discounts
 * and rounding modes.
 */
#include "base/money.h"
#include "base/range_failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using namespace kuvel;
using ::testing::ElementsAre;

TEST(Money, RoundsHalvesAwayFromZero) {
  struct Case {
    std::int64_t n, d, expected;
  };
  // E.g. 5/2 = 2.5 rounds to 3 and -5/2 to -3, while 4/3 = 1.33 rounds to 1 and -1/3 to 0.
  for (auto c : std::initializer_list<Case>{{5, 2, 3}, {-5, 2, -3}, {5, -2, -3}, {-5, -2, 3}, {4, 3, 1}, {-4, 3, -1},
                                            {7, 2, 4}, {-7, 2, -4}, {1, 3, 0}, {-1, 3, 0}, {2, 3, 1}, {-2, 3, -1}})
    EXPECT_EQ(roundDiv(c.n, c.d), c.expected) << c.n << " / " << c.d;
}

TEST(Money, ProductsOfUnits) {
  // percentOfMinor scales by 1/10000: 999 × 1000 / 10000 = 99.9 rounds to 100, and -15 × 5000 /
  // 10000 = -7.5 to -8.
  EXPECT_EQ(percentOfMinor(999, 1000), 100);
  EXPECT_EQ(percentOfMinor(-15, 5000), -8);
  // lineAmountMinor scales by 1/1000: 1999 × 333 / 1000 = 665.667 rounds to 666; mulQuantity
  // likewise gives 500 × 3000 / 1000 = 1500.
  EXPECT_EQ(lineAmountMinor(1999, 333), 666);
  EXPECT_EQ(lineAmountMinor(12000, 250), 3000);
  EXPECT_EQ(lineAmountMinor(-1999, 333), -666);
  EXPECT_EQ(mulQuantity(500, 3000), 1500);
  // The product exceeds 64 bits but the result is safe: the intermediate must be wide.
  EXPECT_EQ(lineAmountMinor(maxSafeInteger, 1000), maxSafeInteger);
  EXPECT_EQ(percentOfMinor(maxSafeInteger, 10000), maxSafeInteger);
}

TEST(Money, TaxFromGross) {
  // Fields are rate, gross, net and tax: net = 11000 × 10000 / 11000 = 10000, and in each row here
  // tax is gross minus net.
  EXPECT_EQ(taxFromGross(11000, 1000), (TaxRow{1000, 11000, 10000, 1000}));
  EXPECT_EQ(taxFromGross(0, 2000), (TaxRow{2000, 0, 0, 0}));
  EXPECT_EQ(taxFromGross(-11000, 1000), (TaxRow{1000, -11000, -10000, -1000}));
  // Rate 0 leaves the whole gross as net.
  EXPECT_EQ(taxFromGross(100, 0), (TaxRow{0, 100, 100, 0}));
}

TEST(Money, RangeFailuresNameTheLabelAndValue) {
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  // Doubling maxSafeInteger gives 18014398509481982, outside the range, and maxSafeInteger + 1 =
  // 2^53 is the first value outside it.
  std::vector<Case> cases{
      {[] { roundDiv(1, 0); }, "division by zero"},
      {[] { lineAmountMinor(maxSafeInteger, 2000); }, "amount must be a safe integer in minor units, got 18014398509481982"},
      {[] { mulQuantity(maxSafeInteger, 2000); }, "quantity must be a safe integer in minor units, got 18014398509481982"},
      {[] { percentOfMinor(-maxSafeInteger, 20000); },
       "amount must be a safe integer in minor units, got -18014398509481982"},
      {[] { std::vector<std::int64_t> a{maxSafeInteger, 1}; sumMinor(a); },
       "amount must be a safe integer in minor units, got 9007199254740992"},
      {[] { allocateMinor(maxSafeInteger + 1, std::vector<double>{1}); },
       "total must be a safe integer in minor units, got 9007199254740992"},
      {[] { allocateMinor(10, std::vector<double>{1, -1}); }, "weights must be non-negative finite numbers"},
      {[] { allocateMinor(10, std::vector<double>{std::numeric_limits<double>::infinity()}); },
       "weights must be non-negative finite numbers"},
      {[] { allocateMinor(10, std::vector<double>{std::numeric_limits<double>::quiet_NaN()}); },
       "weights must be non-negative finite numbers"},
  };
  // Each case must throw RangeFailure with exactly this text; no throw at all is also a failure.
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no failure, expected: " << c.message;
    } catch (const RangeFailure& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Money, SumIsExactAndEmptyIsZero) {
  std::vector<std::int64_t> none;
  EXPECT_EQ(sumMinor(none), 0);
  // Leaves the range on the way and comes back: only the result counts.
  std::vector<std::int64_t> swing{maxSafeInteger, maxSafeInteger, -maxSafeInteger, -5};
  // max + max goes outside the range midway, yet only the final sum max − 5 is checked.
  EXPECT_EQ(sumMinor(swing), maxSafeInteger - 5);
}

TEST(Money, AllocatesExactlyWithTiesToTheEarlierWeight) {
  struct Case {
    std::int64_t total;
    std::vector<double> weights;
    std::vector<std::int64_t> expected;
  };
  // E.g. 100 over three equal weights is 33.33 each; the spare unit goes to the earliest, giving
  // 34, 33, 33. All-zero weights split evenly, and 2 over three gives 0.67 each with units to the
  // first two.
  std::vector<Case> cases{
      {100, {1, 1, 1}, {34, 33, 33}},
      {-100, {1, 1, 1}, {-34, -33, -33}},
      {10, {0, 0}, {5, 5}},
      {5, {}, {}},
      {0, {1, 2}, {0, 0}},
      {101, {1, 3}, {25, 76}},    // remainders 1 and 3 of 4: the larger takes the unit
      {2, {1, 1, 1}, {1, 1, 0}},  // equal remainders in order
      {7, {0, 1, 0}, {0, 7, 0}},
      {100, {0.5, 0.25, 0.25}, {50, 25, 25}},
      // So small that they scale to 0: the proportions still hold and the total is kept.
      {100, {0.0001, 0.0003}, {25, 75}},
      {-9, {0.0002, 0.0001}, {-6, -3}},
      // Huge weights must not overflow.
      {maxSafeInteger, {1e300, 1e300}, {4503599627370496, 4503599627370495}},
  };
  for (const auto& c : cases) EXPECT_EQ(allocateMinor(c.total, c.weights), c.expected) << c.total;
}

TEST(Money, TaxBreakdownSplitsAnOddDiscountToTheLowerRate) {
  std::vector<TaxItem> items{{5000, 2000}, {5000, 1000}};
  auto rows = taxBreakdown(items, TaxRoundingMode::PER_RATE_TOTAL, 1001);
  // 10 %: 5000 - 501 = 4499, tax round(4499 * 1000 / 11000) = 409.
  // 20 %: 5000 - 500 = 4500, tax round(4500 * 2000 / 12000) = 750.
  EXPECT_THAT(rows, ElementsAre(TaxRow{1000, 4499, 4090, 409}, TaxRow{2000, 4500, 3750, 750}));
}

TEST(Money, TaxBreakdownRoundingModes) {
  // Three items of 105 at 10 %: each holds 9.545 tax.
  std::vector<TaxItem> items{{105, 1000}, {105, 1000}, {105, 1000}, {200, 0}};
  // Rows come out in ascending rate. Rounding once per rate: 315 × 1000 / 11000 = 28.64 rounds to
  // 29, net 286.
  EXPECT_THAT(taxBreakdown(items), ElementsAre(TaxRow{0, 200, 200, 0}, TaxRow{1000, 315, 286, 29}));
  // PER_LINE rounds each 9.545 to 10, giving 30. With discount 15 spread by gross over 105, 105,
  // 105, 200 (sum 515): 3.06, 3.06, 3.06 and 5.83 floor to 3, 3, 3, 5. The spare unit goes to the
  // largest remainder, leaving 306 at 10 % with tax 27.8 → 28 and 194 at 0 %.
  EXPECT_THAT(taxBreakdown(items, TaxRoundingMode::PER_LINE),
              ElementsAre(TaxRow{0, 200, 200, 0}, TaxRow{1000, 315, 285, 30}));
  // A discount makes even PER_LINE round once per rate.
  EXPECT_THAT(taxBreakdown(items, TaxRoundingMode::PER_LINE, 15),
              ElementsAre(TaxRow{0, 194, 194, 0}, TaxRow{1000, 306, 278, 28}));
  // No items give no rows.
  EXPECT_TRUE(taxBreakdown(std::vector<TaxItem>{}).empty());
}
