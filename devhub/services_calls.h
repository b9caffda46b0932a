#pragma once
// Caller-ID calls: a counter with the caller-ID device posts the calls it saw (`POST /v1/calls`) and
// every counter reads them in arrival order (`GET /v1/calls?after=`).
#include "devhub/route_area.h"

namespace kuvel::devhub {

class CallsArea : public RouteArea {
public:
  explicit CallsArea(HubStore& store);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse record(const Device& device, const boost::json::value& body);
  ServerResponse list(const ServerRequest& request);

  HubStore& store_;
};

} // namespace kuvel::devhub
