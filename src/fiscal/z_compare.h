#pragma once
// A fiscal device's Z report and its reconciliation: the device's Z totals set against the fiscal
// receipts the checks recorded for that device and that Z.
#include "domain/check.h"
#include "domain/fiscal_device.h"

#include <boost/describe/class.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kuvel::fiscal {

// What a device's Z gave: its number and totals, and the time window it closed when the device
// knows it (then receipts without a Z number are matched by their time).
struct ZResult {
  std::string zNo;
  std::int64_t totalSalesMinor = 0;
  std::int64_t totalTaxMinor = 0;
  std::int64_t receiptCount = 0;
  std::optional<std::string> deviceSerial;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<boost::json::value> raw;
  bool operator==(const ZResult&) const = default;
};

// The device's Z with `deviceSerial` when one is given, else the serial the device reported.
ZResult zResultOf(const domain::ZReportResult& device, std::optional<std::string> deviceSerial = std::nullopt);
boost::json::object zResultJson(const ZResult& result);
// Nothing when a required member is missing or of another kind.
std::optional<ZResult> readZResult(const boost::json::value& json);

// Written MATCHED, MISMATCH and NO_DATA (a name the system headers take as a macro, so the
// enumerators are spelled otherwise).
enum class ZStatus { Matched, Mismatch, NoData };
std::string_view zStatusName(ZStatus status);

struct ZSide {
  std::int64_t receiptCount = 0;
  std::int64_t totalMinor = 0;
  bool operator==(const ZSide&) const = default;
};
BOOST_DESCRIBE_STRUCT(ZSide, (), (receiptCount, totalMinor))

struct ZComparison {
  ZStatus status = ZStatus::NoData;
  ZSide ours;
  ZSide device;
  std::int64_t differenceMinor = 0; // device total less ours
  bool operator==(const ZComparison&) const = default;
};

// Our receipts are those of `checks` issued on `fiscalDeviceId` with the Z's number, or without a
// number inside the Z's window, whose serial matches (`deviceSerial`, else the Z's; a side without
// a serial matches any). A refund's receipt counts against: one document and its amount less, as
// on the register's Z. NO_DATA: the device reported nothing while we have receipts.
ZComparison compareZ(const ZResult& z, const std::string& fiscalDeviceId, std::span<const domain::Check> checks,
                     const std::optional<std::string>& deviceSerial = std::nullopt);

boost::json::value zComparisonJson(const ZComparison& comparison);
std::optional<ZComparison> readZComparison(const boost::json::value& json);

} // namespace kuvel::fiscal
