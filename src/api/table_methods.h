#pragma once
// Table service for the waiter handheld and the counter's tables section: the floor view per area,
// opening a table for its first item, moving and merging table checks (with their `table.*`
// guards), the ready-to-serve and table-stand lists with serving and taking a stand back, and the waiter's
// check actions: printing it through the hub and sending it to the fiscal register.
#include "api/screen_api.h"
#include "runtime/boot.h"

namespace kuvel::api {

void addTableMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
