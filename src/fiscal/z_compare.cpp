/*
 * Converts Z report results between the device's type, ZResult and JSON, and reconciles one Z
 * against the receipts recorded on checks. compareZ picks the receipts that belong to the device
 * and that Z, counts refunds against, sums in Int128 and narrows through checkSafe before it
 * decides the status. A comparison is written to JSON with its status name, and readZComparison
 * matches that name back against the three enumerators.
 */
#include "fiscal/z_compare.h"

#include "base/hub_route.h"
#include "base/instant.h"
#include "base/money.h"

#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

namespace kuvel::fiscal {
namespace json = boost::json;

ZResult zResultOf(const domain::ZReportResult& device, std::optional<std::string> deviceSerial) {
  // A given serial replaces the one the device reported; otherwise the device's own is kept.
  return {device.zNo,      device.totalSalesMinor, device.totalTaxMinor, device.receiptCount, deviceSerial ? deviceSerial : device.deviceSerial,
          device.from, device.to,             device.raw};
}

json::object zResultJson(const ZResult& result) {
  json::object out{{"zNo", result.zNo},
                   {"totalSalesMinor", result.totalSalesMinor},
                   {"totalTaxMinor", result.totalTaxMinor},
                   {"receiptCount", result.receiptCount},
                   {"deviceSerial", textOrNull(result.deviceSerial)}};
  // from, to and raw are written only when present, so readZResult reads them back as absent.
  putIfGiven(out, "from", result.from);
  putIfGiven(out, "to", result.to);
  putIfGiven(out, "raw", result.raw);
  return out;
}

std::optional<ZResult> readZResult(const json::value& value) {
  auto zNo = textAt(value, "zNo");
  auto sales = integerAt(value, "totalSalesMinor");
  auto tax = integerAt(value, "totalTaxMinor");
  auto count = integerAt(value, "receiptCount");
  // The Z number and the three totals are required; the serial, window and raw stay optional.
  if (!zNo || !sales || !tax || !count) return std::nullopt;
  ZResult result{*zNo, *sales, *tax, *count, textAt(value, "deviceSerial"), textAt(value, "from"), textAt(value, "to"), std::nullopt};
  if (const auto* raw = memberOf(value, "raw")) result.raw = *raw;
  return result;
}

namespace {

bool inWindow(const std::string& issuedAt, const ZResult& z) {
  // Without an end there is no window, so an unnumbered receipt never matches.
  if (!z.to) return false;
  const auto at = parseInstant(issuedAt), to = parseInstant(*z.to);
  // An unparsable time also fails; a receipt issued exactly at to is inside.
  if (!at || !to || *at > *to) return false;
  if (!z.from) return true;
  const auto from = parseInstant(*z.from);
  // With no from the window is open at the start; with one the receipt must be strictly later,
  // e.g. from 10:00 to 18:00 takes 18:00 but not 10:00.
  return from && *at > *from;
}

bool refunds(const domain::Check& check, const domain::CheckReceipt& receipt) {
  // The first payment carrying the receipt's id decides; a receipt with no such payment counts as
  // a sale.
  for (const auto& payment : check.payments)
    if (payment.receiptId == receipt.id) return payment.direction == PaymentDirection::REFUND;
  return false;
}

} // namespace

ZComparison compareZ(const ZResult& z, const std::string& fiscalDeviceId, std::span<const domain::Check> checks,
                     const std::optional<std::string>& deviceSerial) {
  const auto& serial = deviceSerial ? deviceSerial : z.deviceSerial;
  ZComparison comparison;
  Int128 ours = 0;
  for (const auto& check : checks)
    for (const auto& receipt : check.receipts) {
      if (receipt.fiscalDeviceId != fiscalDeviceId) continue;
      // A receipt counts by its Z number, or, only when it has none, by falling in the Z's window.
      if (receipt.zNo != z.zNo && !(receipt.zNo.empty() && inWindow(receipt.issuedAt, z))) continue;
      // Skipped only when both sides have a serial and the serials differ.
      if (receipt.deviceSerial && serial && *receipt.deviceSerial != *serial) continue;
      // A register's Z is net of what it gave back: a refund's receipt takes its document and its
      // amount off, as the cancelled or returned sale leaves the Z's count and total.
      const int sign = refunds(check, receipt) ? -1 : 1;
      comparison.ours.receiptCount += sign;
      // The sum is kept in Int128 until checkSafe narrows it; e.g. receipts of 150 and 50 plus a
      // refund receipt of 50 give count 1 and total 150.
      ours += sign * Int128(receipt.totalMinor);
    }
  comparison.ours.totalMinor = checkSafe(ours, "Z total");
  comparison.device = {z.receiptCount, z.totalSalesMinor};
  // Positive when the device reports more than our receipts.
  comparison.differenceMinor = checkSafe(Int128(z.totalSalesMinor) - ours, "Z difference");
  // NoData needs an all-zero device Z and at least one receipt of ours; an all-zero Z with none of
  // ours is Matched.
  if (z.receiptCount == 0 && z.totalSalesMinor == 0 && comparison.ours.receiptCount > 0) comparison.status = ZStatus::NoData;
  else if (comparison.differenceMinor == 0 && comparison.ours.receiptCount == z.receiptCount) comparison.status = ZStatus::Matched;
  else comparison.status = ZStatus::Mismatch;
  return comparison;
}

std::string_view zStatusName(ZStatus status) {
  switch (status) {
  case ZStatus::Matched: return "MATCHED";
  case ZStatus::Mismatch: return "MISMATCH";
  default: return "NO_DATA";
  }
}

json::value zComparisonJson(const ZComparison& comparison) {
  return json::object{{"status", zStatusName(comparison.status)},
                      {"ours", json::value_from(comparison.ours)},
                      {"device", json::value_from(comparison.device)},
                      {"differenceMinor", comparison.differenceMinor}};
}

std::optional<ZComparison> readZComparison(const json::value& value) {
  const auto status = textAt(value, "status");
  // A missing member is converted from a null value instead of being dereferenced.
  const auto ours = json::try_value_to<ZSide>(memberOf(value, "ours") ? *memberOf(value, "ours") : json::value());
  const auto device = json::try_value_to<ZSide>(memberOf(value, "device") ? *memberOf(value, "device") : json::value());
  const auto difference = integerAt(value, "differenceMinor");
  if (!status || !ours || !device || !difference) return std::nullopt;
  // A status name matching no enumerator gives nullopt.
  for (const auto candidate : {ZStatus::Matched, ZStatus::Mismatch, ZStatus::NoData})
    if (zStatusName(candidate) == *status) return ZComparison{candidate, *ours, *device, *difference};
  return std::nullopt;
}

} // namespace kuvel::fiscal
