#pragma once
// The host commands that block on devices or the network; they run on the worker pool.
#include "host/updater.h"

namespace kuvel::host {

class CommandTable;

// printers_list, printer_raw, printer_image, http_request, update_check and update_install.
void addDeviceCommands(CommandTable& table, UpdateSettings updates);

} // namespace kuvel::host
