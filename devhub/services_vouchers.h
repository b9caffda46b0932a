#pragma once
// Gift vouchers by code: the hub's own (`vouchers`, the record as JSON) and those issued on checks
// (VOUCHER_ISSUED in the store order); a voucher redeemed on a check (VOUCHER_REDEEMED) is answered
// as REDEEMED. Route: GET /v1/vouchers?code=.
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class VouchersArea : public RouteArea {
public:
  VouchersArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse find(const ServerRequest& request);

  SqliteDb& db_;
};

} // namespace kuvel::devhub
