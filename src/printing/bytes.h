#pragma once
#include <cstdint>
#include <vector>

namespace kuvel::printing {

// Bytes for a printer.
using Bytes = std::vector<std::uint8_t>;

} // namespace kuvel::printing
