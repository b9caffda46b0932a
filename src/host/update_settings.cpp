// The update settings fixed when the program is built (KUVEL_UPDATE_PUBLIC_KEY).
#include "host/updater.h"

#include <cstdio>
#include <cstdlib>

#ifndef KUVEL_UPDATE_PUBLIC_KEY
// Without a key given at build time the setting is empty, and updateInstall then refuses every
// package.
#define KUVEL_UPDATE_PUBLIC_KEY ""
#endif

namespace kuvel::host {

UpdateSettings updateSettingsForThisProgram() {
  UpdateSettings settings;
  settings.publicKey = KUVEL_UPDATE_PUBLIC_KEY;
#if defined(__x86_64__)
  settings.arch = "x86_64";
#elif defined(__aarch64__)
  settings.arch = "aarch64";
#else
  settings.arch = "unknown";
#endif
  settings.program = runningExecutable();
  settings.startAfterExit = startWhenThisProcessEnds;
  // Flushes all C stdio streams, then ends at once with status 0, skipping destructors and atexit
  // handlers.
  settings.exitProcess = [] {
    std::fflush(nullptr);
    std::_Exit(0);
  };
  return settings;
}

} // namespace kuvel::host
