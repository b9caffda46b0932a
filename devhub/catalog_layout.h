#pragma once
// What the store's catalogue says of its own setup: the `printing` record (the store's name, its
// kitchen stations and whether each has a screen), the `floorPlan` (active areas with their
// active tables), and each kiosk's own look and flow settings (`deviceAppearance`, `kioskSettings`). The hub lays them over the published catalogue and publishes it
// again under the next version whenever they changed, so devices print with the store's name and
// show their tables.
#include "devhub/hub_store.h"

#include <string>

namespace kuvel::devhub {

// True when the catalogue changed. A catalogue no device has seen yet (the hub's first start) keeps
// its version.
bool publishStoreLayout(HubStore& store, const std::string& storeName, bool unseen = false);

} // namespace kuvel::devhub
