#pragma once
// SHA-256 (OpenSSL).
#include <string>
#include <string_view>

namespace kuvel {

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);

} // namespace kuvel
