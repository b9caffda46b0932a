#pragma once
// Day reports computed from the store's checks as the hub's events make them, with the same
// aggregation the devices use (`aggregateDayReport`), and the Z reports the registers took
// (`z_reports`), each compared with the receipts the checks recorded. A Z sent again (a device
// retrying after a lost answer) is stored once and answered as the first time. Routes:
// GET /v1/reports/day?date=&scope=, /v1/reports/days?scope=&limit=, /v1/reports/summary?from=&to=&scope=,
// POST /v1/z-reports.
#include "base/clock.h"
#include "devhub/route_area.h"
#include "fiscal/day_report.h"

namespace kuvel::devhub {

class ReportsArea : public RouteArea {
public:
  ReportsArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse report(const Device& device, const ServerRequest& request, bool range);
  ServerResponse days(const Device& device, const ServerRequest& request);
  ServerResponse storeZ(const boost::json::value& body);
  // The hub's look-ups: table areas from the floor plan, campaign names and categories from the catalogue.
  fiscal::DayReportOptions options(const std::string& from, const std::string& to, std::optional<std::string> deviceId);

  HubStore& store_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
