#pragma once
// The counter's fiscal devices as the screens reach them: the wireless-terminal strip and the
// terminals' setup, the header badge, the Pavo terminal's pairing and status, the device's
// summary report, and the hardware bridge's tools for the wired register.
#include "api/screen_api.h"
#include "runtime/boot.h"

namespace kuvel::api {

void addFiscalMethods(ScreenApi& api, runtime::Boot& boot);

namespace fiscal_methods {
// The hardware bridge's tools (bridge_methods.cpp).
void addBridgeMethods(ScreenApi& api, runtime::Boot& boot);
} // namespace fiscal_methods

} // namespace kuvel::api
