/*
 * Wraps OpenSSL in two one-call functions, a SHA-256 hex digest and a 32-byte HMAC-SHA256. Each
 * throws runtime_error when OpenSSL reports a failure.
 */
#include "base/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace kuvel {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("sha-256 failed");
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  // Each byte gives two characters, high nibble first, so 0xa5 gives "a5".
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(hex[digest[i] >> 4]);
    text.push_back(hex[digest[i] & 0x0f]);
  }
  return text;
}

std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view message) {
  std::array<std::uint8_t, 32> mac{};
  unsigned int length = 0;
  // A null key pointer with length 0 is refused by OpenSSL; an empty key is a valid HMAC key.
  static const unsigned char none = 0;
  const void* keyBytes = key.empty() ? static_cast<const void*>(&none) : key.data();
  // A MAC length other than 32 also counts as a failure, so a returned array is always fully
  // written.
  if (!HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), mac.data(), &length) ||
      length != mac.size())
    throw std::runtime_error("hmac-sha256 failed");
  return mac;
}

} // namespace kuvel
