#pragma once
// The `app.` methods: what the program is and where it keeps its data, and the screens' log.
#include "api/screen_api.h"

#include <string>

namespace kuvel {
class HostPort;
class ShellFacilities;
}

namespace kuvel::api {

struct AppIdentity {
  std::string version;
  std::string dataFolder;
};

// app.info → {"version", "platform", "dataFolder"}; app.log {"level", "message"} → null;
// app.quit → null (the kiosk lock goes off, then the process ends with 0);
// app.startAtLogOn {"enabled"?} → {"enabled"} (reads, or sets when `enabled` is given);
// app.window {"decorations"?, "fullScreen"?} → null.
void addAppMethods(ScreenApi& api, HostPort& host, ShellFacilities& shell, AppIdentity identity);

} // namespace kuvel::api
