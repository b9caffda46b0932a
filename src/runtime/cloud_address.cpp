/*
 * Returns the cloud API address compiled in as a macro.
 */
#include "runtime/cloud_address.h"

namespace kuvel::runtime {

std::string defaultCloudUrl() { return KUVEL_CLOUD_URL; }

} // namespace kuvel::runtime
