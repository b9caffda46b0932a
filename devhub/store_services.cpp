#include "devhub/store_services.h"

#include "devhub/hub_server.h"

namespace kuvel::devhub {

std::vector<std::unique_ptr<RouteArea>> storeServices(HubStore& store, const Clock& clock, const HubSettings& settings) {
  std::vector<std::unique_ptr<RouteArea>> areas;
  (void)store;
  (void)clock;
  (void)settings;
  return areas;
}

} // namespace kuvel::devhub
