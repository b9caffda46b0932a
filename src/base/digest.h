#pragma once
// SHA-256 and HMAC-SHA256 (OpenSSL).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kuvel {

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);

// HMAC-SHA256 of `message` under the raw key bytes.
std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view message);

} // namespace kuvel
