#pragma once
// The hub address an operator types in the settings: a scheme and a host with an optional port,
// nothing after it but one closing "/".
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::runtime {

// The address trimmed and without trailing "/" when it is a valid hub address, else nothing.
std::optional<std::string> hubAddressFromInput(std::string_view typed);

} // namespace kuvel::runtime
