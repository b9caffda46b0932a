#pragma once
// What each counter last reported about its fiscal device (`POST /v1/fiscal/report`): kind,
// identity, connection, options, status and capabilities, one record per device.
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class FiscalReportArea : public RouteArea {
public:
  FiscalReportArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  HubStore& store_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
