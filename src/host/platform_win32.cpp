/*
 * Gives the platform name for Windows builds: "WINDOWS".
 */
#include "host/host_commands.h"

namespace kuvel::host {

const char* platformName() { return "WINDOWS"; }

} // namespace kuvel::host
