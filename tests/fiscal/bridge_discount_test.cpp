/*
 * Checks distributeDiscount, which splits a whole discount over row totals in proportion and
 * returns integer shares that add up exactly to the discount. The expected shares follow one rule:
 * take the floor of each exact share, then give the units left over to the rows with the largest
 * fractional parts, with earlier rows winning ties. The table traces that rule, including values
 * whose products exceed 64 bits. A discount outside zero to the row sum is refused with a
 * DomainError.
 */
#include "base/domain_error.h"
#include "fiscal/discount_distribution.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kuvel::fiscal {
namespace {

using ::testing::ElementsAreArray;

struct Case {
  const char* name;
  std::vector<std::int64_t> totals;
  std::int64_t discount;
  std::vector<std::int64_t> shares;
};

TEST(DistributeDiscount, SharesFollowTheTotalsAndAddUpToTheDiscount) {
  const std::int64_t big = 9'000'000'000'000'000; // products far beyond 64 bits
  // For example, totals 1000 and 2000 with a discount of 100 give exact shares of 33.33 and 66.67.
  // The floors 33 and 66 leave one unit, which goes to the larger fraction, giving 33 and 67.
  const Case cases[] = {
      {"two rows", {1000, 2000}, 100, {33, 67}},
      {"equal rows: the earlier row takes the unit", {100, 100, 100}, 100, {34, 33, 33}},
      {"larger fraction before lower index", {5, 1, 1}, 3, {2, 1, 0}},
      {"largest fraction first, later row", {3, 4}, 3, {1, 2}},
      {"no discount", {500, 700}, 0, {0, 0}},
      {"whole total", {500, 700}, 1200, {500, 700}},
      {"zero total", {0, 0}, 0, {0, 0}},
      {"a zero row gets nothing", {0, 300, 0}, 7, {0, 7, 0}},
      {"no rows", {}, 0, {}},
      {"large values", {big, 7, 2}, big, {big - 9, 7, 2}},
      {"large values, fractions", {big - 1, 1}, big - 2, {big - 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shares = distributeDiscount(c.totals, c.discount);
    EXPECT_THAT(shares, ElementsAreArray(c.shares));
  }
}

TEST(DistributeDiscount, NeverGivesARowMoreThanItsTotal) {
  // Fractions favour the first rows, but each share stays within its row.
  const std::vector<std::int64_t> totals{1, 1, 1, 997};
  // The exact shares are 0.999 three times and 996.003. Their floors sum to 996, and the three
  // leftover units go to the first three rows, giving 1, 1, 1 and 996.
  const auto shares = distributeDiscount(totals, 999);
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    EXPECT_LE(shares[i], totals[i]);
    sum += shares[i];
  }
  EXPECT_EQ(sum, 999);
}

TEST(DistributeDiscount, RefusesADiscountOutsideZeroToTheTotal) {
  const std::vector<std::int64_t> totals{1500, 2500};
  for (std::int64_t discount : {5000, -1}) {
    try {
      distributeDiscount(totals, discount);
      ADD_FAILURE() << "accepted " << discount;
    } catch (const DomainError& e) {
      EXPECT_EQ(e.code(), "DISCOUNT_TOO_LARGE");
      // A negative discount gets the same code and the same text shape, so -1 reads "indirim -1 >
      // toplam 4000".
      EXPECT_EQ(std::string(e.what()), "indirim " + std::to_string(discount) + " > toplam 4000");
    }
  }
}

} // namespace
} // namespace kuvel::fiscal
