#pragma once
// How lines are valued: effective quantities of child lines, the money total of a set of lines,
// and the sale rows that check totals, receipts and fiscal sales are made of.
#include "domain/check.h"

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuvel::domain {

struct SaleLine {
  std::string name;
  std::int64_t quantityMilli = 0;
  std::int64_t unitPriceMinor = 0;
  std::int64_t totalMinor = 0;
  std::int64_t taxRateBp = 0;
  std::string taxCategoryCode;
  std::vector<std::string> sourceLineIds;
  std::optional<std::int64_t> departmentNo; // set only when rows are mapped to fiscal departments

  bool operator==(const SaleLine&) const = default;
};
BOOST_DESCRIBE_STRUCT(SaleLine, (),
                      (name, quantityMilli, unitPriceMinor, totalMinor, taxRateBp, taxCategoryCode, sourceLineIds, departmentNo))

struct SaleTotals {
  std::int64_t grossMinor = 0;
  std::int64_t discountMinor = 0;
  std::int64_t totalMinor = 0;
  std::vector<TaxRow> taxes;

  bool operator==(const SaleTotals&) const = default;
};
BOOST_DESCRIBE_STRUCT(SaleTotals, (), (grossMinor, discountMinor, totalMinor, taxes))

inline constexpr std::size_t kNoNameLimit = std::numeric_limits<std::size_t>::max();

// A line's parent must be among the lines (LINE_NOT_FOUND otherwise). A top-level line counts its
// own quantity; a child its quantity per parent unit times the parent's effective quantity.
std::unordered_map<std::string, std::int64_t> effectiveQuantities(std::span<const CheckLine> lines);
std::int64_t linesTotalMinor(std::span<const CheckLine> lines);

// Rows of a set of lines closed under descendants (the active lines of a check, or a part of them).
// Names longer than `maxNameLength` characters are cut.
std::vector<SaleLine> saleLines(std::span<const CheckLine> lines, std::size_t maxNameLength = 20);
std::vector<SaleLine> saleLines(std::span<const CheckLine* const> lines, std::size_t maxNameLength = 20);

SaleTotals saleTotals(std::span<const SaleLine> rows, std::int64_t discountMinor = 0,
                      TaxRoundingMode mode = TaxRoundingMode::PER_RATE_TOTAL);

// saleTotals(saleLines(lines), discountMinor), without writing the rows' names and source lines:
// what a check's totals are recomputed with.
SaleTotals linesSaleTotals(std::span<const CheckLine* const> lines, std::int64_t discountMinor);

} // namespace kuvel::domain
