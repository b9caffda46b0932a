/*
 * Checks readCashCount, which turns a map from denomination strings in minor units to piece counts
 * into either a CashCount, holding breakdown and total, or an error string. It also checks
 * denominationLabel, which formats a denomination in ₺ or kr.
 */
#include "domain/cash_count.h"

#include <gtest/gtest.h>

#include <vector>

namespace kuvel::domain {
namespace {

TEST(CashCount, AddsPiecesAndLeavesZeroRowsOut) {
  struct Case {
    std::map<std::string, std::int64_t> pieces;
    std::map<std::string, std::int64_t> breakdown;
    std::int64_t totalMinor;
  };
  for (const auto& c : std::vector<Case>{
           {{{"20000", 3}, {"50", 2}, {"5", 1}}, {{"20000", 3}, {"50", 2}, {"5", 1}}, 60105},
           {{{"20000", 0}, {"100", 4}, {"25", 0}}, {{"100", 4}}, 400},
           {{}, {}, 0},
           {{{"5", 100000}, {"20000", 100000}}, {{"5", 100000}, {"20000", 100000}}, 2000500000},
       }) {
    const auto read = readCashCount(c.pieces);
    ASSERT_TRUE(std::holds_alternative<CashCount>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<CashCount>(read), (CashCount{c.breakdown, c.totalMinor}));
  }
}

TEST(CashCount, RefusesUnknownDenominationsAndImpossibleCounts) {
  for (const auto& pieces : std::vector<std::map<std::string, std::int64_t>>{
           {{"2", 1}}, {{"020000", 1}}, {{"200", 1}}, {{"50", -1}}, {{"50", 100001}}}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(readCashCount(pieces))) << pieces.begin()->first;
  }
}

TEST(CashCount, LabelsLiraAndKurus) {
  EXPECT_EQ(denominationLabel(20000), "200 ₺");
  EXPECT_EQ(denominationLabel(100), "1 ₺");
  EXPECT_EQ(denominationLabel(50), "50 kr");
  EXPECT_EQ(denominationLabel(5), "5 kr");
}

} // namespace
} // namespace kuvel::domain
