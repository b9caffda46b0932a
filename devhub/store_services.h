#pragma once
// The hub's store services, each a route area over the hub's database, with their demo contents.
#include "base/clock.h"
#include "devhub/route_area.h"

#include <memory>
#include <vector>

namespace kuvel::devhub {

struct HubSettings;

std::vector<std::unique_ptr<RouteArea>> storeServices(HubStore& store, const Clock& clock, const HubSettings& settings);

} // namespace kuvel::devhub
