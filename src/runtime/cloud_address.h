#pragma once
// The vendor cloud's API address the pairing screen offers, fixed when the program is built.
#include <string>

namespace kuvel::runtime {

std::string defaultCloudUrl();

} // namespace kuvel::runtime
