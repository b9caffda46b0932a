#pragma once
// The state every host command shares for the life of the process, and the commands that use it.
#include "host/disk_store.h"
#include "host/kiosk_lock.h"

#include <string>
#include <vector>

namespace kuvel::host {

class CommandTable;

struct HostState {
  DiskStore store;
  KioskLock kioskLock;
  std::vector<std::string> shutdownCommand;
};

// storage_load, storage_set, storage_remove, kiosk_lock, shutdown_pc and device_platform.
void addHostCommands(CommandTable& table, HostState& state);

// "LINUX" here, "WINDOWS" on Windows.
const char* platformName();

} // namespace kuvel::host
