#pragma once
// Identifiers: version-7 UUIDs in canonical lower-case text. Bytes 0-5 hold the creation time in
// milliseconds since the Unix epoch (big-endian), so identifiers made later sort later as text;
// the rest is random apart from the version and variant bits. The short form is the 16 bytes in
// base64url without padding (22 characters).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel {

std::string newId(std::int64_t unixMillis);
std::string newId(); // now

// The 16 bytes of a canonical identifier (either case), or nothing.
std::optional<std::array<std::uint8_t, 16>> uuidBytes(std::string_view text);

// Both throw RangeFailure "not a uuid" on input that is not an identifier of the other form.
std::string toShortId(std::string_view id);
std::string fromShortId(std::string_view shortId);

} // namespace kuvel
