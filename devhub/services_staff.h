#pragma once
// The store's staff roster and role policy: `GET /v1/staff`. PINs are kept only as PBKDF2 hashes.
#include "devhub/route_area.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kuvel::devhub {

// User identifier to full name, for the screens that show who did what.
std::map<std::string, std::string> staffNames(SqliteDb& db);

class StaffArea : public RouteArea {
public:
  explicit StaffArea(HubStore& store);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  boost::json::value policy();

  HubStore& store_;
};

} // namespace kuvel::devhub
