#pragma once
// What a payment is for: the whole unpaid check or some of its top-level lines, with their share of
// order discounts and earlier payments, and the fiscal departments sale rows are booked under.
#include "domain/check.h"
#include "domain/sale_lines.h"

#include <boost/json/array.hpp>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::domain {

struct PayablePortion {
  std::vector<CheckLine> lines; // the lines to be paid, with their active descendants
  std::vector<std::string> rootIds;
  std::int64_t grossMinor = 0;
  std::int64_t discountMinor = 0;
  std::int64_t amountMinor = 0; // what is to be charged now
  bool partial = false;          // only some unpaid top-level lines
  bool split = false;            // this payment or an earlier one pays by lines
};

// DomainError LINE_NOT_PAYABLE when a selected line is not on the check or already paid.
PayablePortion payablePortion(const Check& check, const std::optional<std::vector<std::string>>& lineIds = std::nullopt);

// Top-level lines of `roots` with their active descendants, in check order.
std::vector<CheckLine> linesWithDescendants(const Check& check, std::span<const std::string> roots);

struct FiscalDepartment {
  std::int64_t departmentNo = 0; // 1 to 99
  std::string taxCategoryCode;
  std::int64_t taxRateBp = 0;
  std::optional<std::string> name;
};

// The fiscal.departments setting; entries that are not departments are skipped.
std::vector<FiscalDepartment> readDepartments(const boost::json::array& setting);

// Each row takes the first department of its tax category and rate, else the first of its rate;
// DomainError DEPARTMENT_MISSING when neither exists.
std::vector<SaleLine> mapDepartments(std::vector<SaleLine> rows, std::span<const FiscalDepartment> departments);

} // namespace kuvel::domain
