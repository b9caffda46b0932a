#pragma once
// The data records slips are rendered from, built from a check, a cash QR token, a voucher or a day
// report. Money in kuruş (printed with `money`), times as ISO-8601 texts; a null makes the template
// lines that use it disappear.
#include "base/clock.h"
#include "domain/check.h"
#include "printing/store_printing.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuvel::printing {

// ORDER_SLIP: check header and store fields, items (top-level active lines with their modifiers),
// totals, taxes, captured charges, change and loyalty. `printedAt` is the context's, else `now`.
boost::json::object buildReceiptData(const domain::Check& check, const PrintContext& context, TimePoint now);

// CASH_QR_SLIP: check header and store fields, the total, the cash-payment expiry and the token.
boost::json::object buildCashQrData(const domain::Check& check, const PrintContext& context, std::string_view qrToken);

struct VoucherForSlip {
  std::string code;
  std::optional<std::int64_t> amountMinor;
  std::optional<std::int64_t> percentBp;
  std::optional<std::int64_t> minSpendMinor;
  std::optional<std::string> validTo;
};

// VOUCHER_SLIP: store fields, the voucher, and the context's display number and time.
boost::json::object buildVoucherData(const VoucherForSlip& voucher, const PrintContext& context);

// A Z report's comparison as the day-end slip shows it.
struct DayEndZ {
  std::string zNo;
  std::string status; // MATCHED, MISMATCH or NO_DATA
  std::int64_t oursMinor = 0;
  std::int64_t deviceMinor = 0;
  std::int64_t differenceMinor = 0;
};

struct DayEndOptions {
  std::optional<std::string> title; // "GÜN SONU RAPORU" when none
  std::string storeName;
  std::optional<std::string> deviceName;
  std::string printedAt;
  std::optional<DayEndZ> z;
};

// DAY_END_REPORT from a day report as the hub answers it (`sales`, `taxes`, `payments`, `channels`,
// ...). Parts missing from the report print as empty or zero.
boost::json::object buildDayEndData(const boost::json::value& dayReport, const DayEndOptions& options);

} // namespace kuvel::printing
