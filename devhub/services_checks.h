#pragma once
// The store's checks as the hub's stored events make them, applied in store order with the same
// rules every device uses.
#include "devhub/hub_store.h"
#include "domain/check.h"

#include <map>
#include <string>

namespace kuvel::devhub {

// Events a rule refuses are skipped, as devices skip them.
std::map<std::string, domain::Check> rebuildChecks(HubStore& store);

} // namespace kuvel::devhub
