#pragma once
// Every method and topic of the screen API, added in one place: the device, the client generator
// and the tests that call every method all add the same set.
#include "api/app_methods.h"
#include "api/screen_api.h"

#include <string>

namespace kuvel {
class HostPort;
class KeyValueStore;
class ShellFacilities;
}
namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

struct ScreenParts {
  runtime::Boot& boot;
  HostPort& host;
  ShellFacilities& shell;
  KeyValueStore& store;
  AppIdentity identity;
  std::string cloudUrl; // the vendor cloud's address the pairing form offers
};

void addScreenMethods(ScreenApi& api, const ScreenParts& parts);

// Tells the screens that what the core changed could not be written to the disk.
void pushStorageFailed(ScreenApi& api);

} // namespace kuvel::api
