#pragma once
// The hub routes of the day end: the stored Z with the hub's comparison, the day report the hub
// computes, and the day-end report printed by the hub.
#include "base/hub_route.h"
#include "fiscal/z_compare.h"

#include <boost/describe/enum.hpp>

#include <optional>
#include <string>

namespace kuvel::fiscal {

struct StoredZ {
  std::string id; // the hub's id of the stored Z
  ZComparison comparison;
};

// POST /v1/z-reports. The hub stores one Z once however often it is sent.
void sendZReport(HubCaller& hub, const std::string& fiscalDeviceId, const std::string& businessDate, const ZResult& result,
                 HubDone<StoredZ> done);

enum class ReportScope { DEVICE, STORE };
BOOST_DESCRIBE_ENUM(ReportScope, DEVICE, STORE)

// GET /v1/reports/day: the report as the hub wrote it.
void fetchDayReport(HubCaller& hub, const std::string& businessDate, ReportScope scope, HubDone<boost::json::object> done);
// GET /v1/reports/summary: the report over `from` to `to` (business dates, both included).
void fetchSummaryReport(HubCaller& hub, const std::string& from, const std::string& to, ReportScope scope, HubDone<boost::json::object> done);
// GET /v1/reports/days with limit 62: the business dates the hub has reports for.
void fetchReportDays(HubCaller& hub, ReportScope scope, HubDone<boost::json::array> done);

// How a day-end report print ended.
enum class Printed { PRINTED, NO_PRINTER, OFFLINE };
BOOST_DESCRIBE_ENUM(Printed, PRINTED, NO_PRINTER, OFFLINE)

struct DayEndPrint {
  std::string businessDate;
  ReportScope scope = ReportScope::DEVICE;
  std::string deviceName;
  std::optional<std::string> zReportId;
};

// POST /v1/print with slip type DAY_END_REPORT: no answer OFFLINE, 200 PRINTED, else NO_PRINTER.
void printDayEndOnHub(HubCaller& hub, const DayEndPrint& request, std::function<void(Printed)> done);

} // namespace kuvel::fiscal
