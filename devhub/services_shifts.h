#pragma once
// Cash shifts, one open shift per device, in `shifts` (the shift record as JSON). Routes: GET
// /v1/shifts/current, POST /v1/shifts/open, /v1/shifts/movement, /v1/shifts/close. The expected
// cash at closing is the opening float, plus the device's cash takings in the shift (captured cash
// payments less cash refunds, from the store order) and the pay-ins, less the pay-outs.
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class ShiftsArea : public RouteArea {
public:
  ShiftsArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  std::optional<boost::json::object> openShift(const std::string& deviceId);
  void saveShift(const boost::json::object& shift, bool closed);
  ServerResponse open(const Device& device, const boost::json::value& body);
  ServerResponse movement(const Device& device, const boost::json::value& body);
  ServerResponse close(const Device& device, const boost::json::value& body);
  std::int64_t cashTakings(const std::string& deviceId, std::int64_t afterStoreSeq);

  HubStore& store_;
  const Clock& clock_;
};

// The counter's cash denominations in minor units.
inline constexpr std::int64_t kDenominations[] = {20000, 10000, 5000, 2000, 1000, 500, 100, 50, 25, 10, 5};

} // namespace kuvel::devhub
