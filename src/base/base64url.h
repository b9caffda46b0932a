#pragma once
// base64url without padding (RFC 4648 §5), as keys, signatures and short identifiers are written.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel {

std::string base64UrlEncode(std::span<const std::uint8_t> bytes);
inline std::string base64UrlEncode(std::string_view bytes) {
  return base64UrlEncode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Nothing for a character outside the alphabet, a length no encoding has, or stray low bits.
std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text);

} // namespace kuvel
