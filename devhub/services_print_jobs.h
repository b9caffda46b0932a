#pragma once
// Print jobs for devices without a printer of their own: slips the hub renders from the checks it
// holds (`POST /v1/print`) and ready printer bytes (`POST /v1/print/raw`), each kept as a job of the
// printer assigned to the device (or the one named).
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class PrintJobsArea : public RouteArea {
public:
  PrintJobsArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse printSlip(const Device& device, const boost::json::value& body);
  ServerResponse printRaw(const Device& device, const boost::json::value& body);

  HubStore& store_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
