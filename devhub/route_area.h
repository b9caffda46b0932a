#pragma once
// A group of the hub's store services (staff, customers, shifts, ...): its own tables in the hub's
// database and the signed routes that read and change them.
#include "base/http_server.h"
#include "devhub/hub_store.h"

#include <boost/json/value.hpp>

#include <optional>

namespace kuvel::devhub {

class RouteArea {
public:
  virtual ~RouteArea() = default;
  // The answer to a signed request from `device`, or nothing when the route is not one of this
  // area's. `body` is the parsed JSON body (null when there was none).
  virtual std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) = 0;
};

} // namespace kuvel::devhub
