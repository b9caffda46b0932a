#pragma once
// PIN hashes as the hub issues them: "pbkdf2${iterations}${salt}${key}", PBKDF2-HMAC-SHA256 over the
// PIN's bytes with a 256-bit key, salt and key in base64url without padding. The device only checks;
// the iteration count and salt length are the hub's choice.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kuvel::staff {

// False for a PIN that is not 4 to 6 decimal digits and for a hash not of that form; the keys are
// compared in constant time.
bool pinMatches(std::string_view pin, std::string_view hash);

// The stored form of a PIN's hash with this salt and iteration count, as the hub makes it.
std::string pinHash(std::string_view pin, std::span<const std::uint8_t> salt, int iterations);

} // namespace kuvel::staff
