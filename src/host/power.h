#pragma once
// Powering the machine off. The command is a setting (KUVEL_SHUTDOWN_COMMAND, words separated
// by spaces, default "systemctl poweroff") so that tests run a harmless one.
#include <string>
#include <vector>

namespace kuvel::host {

std::vector<std::string> shutdownCommandFromEnvironment();

// Starts `command` without waiting for it; throws std::system_error when it cannot be started.
void startDetached(const std::vector<std::string>& command);

} // namespace kuvel::host
