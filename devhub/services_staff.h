#pragma once
// The store's staff roster and role policy: `GET /v1/staff`. PINs are kept only as PBKDF2 hashes.
#include "devhub/route_area.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kuvel::devhub {

// "pbkdf2${iterations}${salt}${key}": PBKDF2-HMAC-SHA256 over the PIN, salt and 256-bit key in
// base64url without padding.
std::string hashPin(std::string_view pin, std::string_view salt, int iterations);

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
