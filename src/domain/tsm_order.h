#pragma once
// The order a check becomes for wireless fiscal terminals: its lines as items with the terminal's
// sections, the check's discount, and what a delivery platform already took as one prepaid payment.
// The terminals take amounts in lira; the order keeps kuruş and is written as lira only as JSON.
#include "domain/check.h"
#include "domain/payable_portion.h"

#include <boost/json/object.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::domain {

struct TsmOrderItem {
  std::string name;              // at most 80 characters
  std::int64_t unitPriceMinor = 0;
  std::int64_t quantity = 0;     // whole pieces
  std::int64_t vatPercent = 0;
  std::int64_t section = 0;      // the fiscal department
  bool operator==(const TsmOrderItem&) const = default;
};

struct TsmOrder {
  std::string name;
  std::int64_t no = 0;
  std::vector<TsmOrderItem> items;
  std::int64_t subtotalMinor = 0;
  std::int64_t discountMinor = 0;
  std::int64_t totalMinor = 0;
  std::int64_t prepaidMinor = 0; // sent as one MoneyTransfer payment when above 0
  std::optional<std::string> note;
};

// DomainError PARTLY_PAID when money other than a platform's prepayment was taken, NOTHING_TO_PAY
// without lines to pay, DEPARTMENT_MISSING, and a Turkish refusal for anything a terminal does not
// take (more than 300 items, amounts above 10 million lira, more than 100000 pieces, a surcharge).
// Texts are trimmed and cut in characters: the name to 60, item names to 80, the note to 200.
TsmOrder buildTsmOrder(const Check& check, std::span<const FiscalDepartment> departments, std::string_view name,
                       std::optional<std::string_view> note = std::nullopt, std::size_t maxNameLength = 40);

// The body's `order`, amounts in lira.
boost::json::object tsmOrderJson(const TsmOrder& order);

// A quantity (thousandths, not negative) in Turkish notation: "1,5", "2", "1.250,125".
std::string turkishQuantity(std::int64_t quantityMilli);

} // namespace kuvel::domain
