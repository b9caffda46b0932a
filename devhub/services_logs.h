#pragma once
// The log page of the screens (`GET /v1/logs/view?scope=DEVICE|STORE&problemsOnly=`): the newest
// entries the devices uploaded, of the asking device or of the whole store.
#include "devhub/route_area.h"

namespace kuvel::devhub {

class LogViewArea : public RouteArea {
public:
  explicit LogViewArea(HubStore& store) : store_(store) {}
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  HubStore& store_;
};

} // namespace kuvel::devhub
