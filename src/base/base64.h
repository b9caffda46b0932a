#pragma once
// base64 in its two alphabets (RFC 4648): the URL-safe one without padding, as keys, signatures and
// short identifiers are written; and the standard one with padding, as printer bytes and pictures
// travel in JSON.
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

std::string base64Encode(std::span<const std::uint8_t> bytes);
// White space is skipped and padding may be missing; any other foreign character, or text after
// the padding, gives nothing.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

} // namespace kuvel
