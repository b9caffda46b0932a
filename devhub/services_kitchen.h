#pragma once
// What kitchen displays need around the checks (`GET /v1/kitchen-context`: station, table and staff
// names, ticket age thresholds, printer-only stations) and the checks of a business date
// (`GET /v1/checks?date=&scope=DEVICE|STORE`), rebuilt from the stored events.
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class KitchenArea : public RouteArea {
public:
  KitchenArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse context();
  ServerResponse checksOfDay(const Device& device, const ServerRequest& request);

  HubStore& store_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
