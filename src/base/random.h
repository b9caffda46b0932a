#pragma once
// Cryptographically strong randomness and secret comparison (OpenSSL).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kuvel {

// Fills `out` from the operating system's strong source; throws std::runtime_error if it fails.
void randomBytes(std::span<std::uint8_t> out);

// `bytes` random bytes as lower-case hexadecimal (twice as many characters).
std::string randomHex(std::size_t bytes);

// Compares two secrets in time that depends only on their lengths.
bool secretsEqual(std::string_view a, std::string_view b);

} // namespace kuvel
