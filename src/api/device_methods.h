#pragma once
// The `device.` methods and topics: what the boot decided, the device settings screen (settings,
// hub address, unpairing, local printer and drawer, the fiscal bridge's connection test, updates)
// and the activity the timers wait on.
#include "api/screen_api.h"

namespace kuvel {
class HostPort;
class KeyValueStore;
}
namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

// Also pushes `link.status` and `device.reload` from `boot`.
void addDeviceMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store);

} // namespace kuvel::api
