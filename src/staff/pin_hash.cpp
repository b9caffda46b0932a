/*
 * Derives and checks PIN hashes in the hub's stored form using OpenSSL's PBKDF2-HMAC-SHA256.
 * pinHash derives a 32-byte key, then joins the iteration count, salt and key with '$'. pinMatches
 * splits a stored hash the same way and checks each part. It then derives a key again from the
 * stored salt and count and compares the two keys. Both wipe the derived key from memory before
 * returning.
 */
#include "staff/pin_hash.h"

#include "base/base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kuvel::staff {
namespace {

constexpr std::size_t keyBytes = 32;

// Checked before any derivation, so an entry such as "12a4" or a seven-digit string never costs a
// hash.
bool isPinForm(std::string_view pin) {
  return pin.size() >= 4 && pin.size() <= 6 && std::ranges::all_of(pin, [](char c) { return c >= '0' && c <= '9'; });
}

// Empty pieces are kept: "a$$b" gives "a", "", "b", which pinMatches then rejects. A text without
// the separator gives one piece.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto at = text.find(by, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// The digit check also rejects a leading minus, which from_chars alone would accept. A count too
// large for int fails with a range error, and 0 is refused.
std::optional<int> iterationCount(std::string_view text) {
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size() || count < 1) return std::nullopt;
  return count;
}

using Key = std::array<unsigned char, keyBytes>;

std::optional<Key> derivedKey(std::string_view pin, std::span<const std::uint8_t> salt, int iterations) {
  Key key{};
  if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(key.size()), key.data()) != 1) {
    return std::nullopt;
  }
  return key;
}

} // namespace

std::string pinHash(std::string_view pin, std::span<const std::uint8_t> salt, int iterations) {
  auto key = derivedKey(pin, salt, iterations);
  if (!key) throw std::runtime_error("PBKDF2 failed");
  std::string hash = "pbkdf2$" + std::to_string(iterations) + "$" + base64UrlEncode(salt) + "$" + base64UrlEncode(std::span<const std::uint8_t>(*key));
  OPENSSL_cleanse(key->data(), key->size());
  return hash;
}

bool pinMatches(std::string_view pin, std::string_view hash) {
  const auto parts = split(hash, '$');
  if (parts.size() != 4 || parts[0] != "pbkdf2" || std::ranges::any_of(parts, &std::string_view::empty)) return false;
  if (!isPinForm(pin)) return false;
  const auto iterations = iterationCount(parts[1]);
  const auto salt = base64UrlDecode(parts[2]);
  const auto stored = base64UrlDecode(parts[3]);
  if (!iterations || !salt || !stored) return false;

  auto derived = derivedKey(pin, *salt, *iterations);
  if (!derived) return false;
  // A size mismatch returns false first, so CRYPTO_memcmp never reads past the end of the decoded
  // key.
  const bool equal = stored->size() == derived->size() && CRYPTO_memcmp(derived->data(), stored->data(), derived->size()) == 0;
  OPENSSL_cleanse(derived->data(), derived->size());
  return equal;
}

} // namespace kuvel::staff
