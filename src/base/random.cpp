/*
 * Fills buffers and makes hex tokens from OpenSSL's random generator, and compares secrets with
 * CRYPTO_memcmp so the time taken reveals only their lengths.
 */
#include "base/random.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace kuvel {

void randomBytes(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) throw std::runtime_error("random source failed");
}

std::string randomHex(std::size_t bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::vector<std::uint8_t> raw(bytes);
  randomBytes(raw);
  std::string text;
  text.reserve(bytes * 2);
  for (auto b : raw) {
    // The high nibble comes first, so the byte 0x3c becomes "3c".
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0f]);
  }
  return text;
}

bool secretsEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace kuvel
