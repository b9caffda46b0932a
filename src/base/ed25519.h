#pragma once
// Ed25519 keys and signatures (OpenSSL). Private keys travel as PKCS#8 DER, public keys as their
// 32 raw bytes.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kuvel {

using Bytes = std::vector<std::uint8_t>;

struct Ed25519KeyPair {
  Bytes privatePkcs8;
  Bytes publicRaw;
};

Ed25519KeyPair generateEd25519();

class Ed25519Signer {
public:
  // Nothing when the bytes are not a PKCS#8 Ed25519 private key.
  static std::optional<Ed25519Signer> fromPkcs8(const Bytes& pkcs8);
  Ed25519Signer(Ed25519Signer&& other) noexcept;
  Ed25519Signer& operator=(Ed25519Signer&& other) noexcept;
  ~Ed25519Signer();

  Bytes sign(std::string_view message) const; // 64 bytes
  Bytes publicKey() const;                    // 32 bytes

private:
  explicit Ed25519Signer(void* key) : key_(key) {}
  void* key_; // EVP_PKEY
};

bool verifyEd25519(const Bytes& publicRaw, std::string_view message, const Bytes& signature);

} // namespace kuvel
