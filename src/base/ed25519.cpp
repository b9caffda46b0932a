/*
 * Implements Ed25519 on OpenSSL's EVP interface. Generation exports the private key as PKCS#8 DER
 * and the public key as raw bytes. A signer owns one parsed key behind an opaque pointer, and
 * verification builds a key from the raw bytes on every call. Failures in generation and signing
 * throw; parsing answers nothing and verifying answers false.
 */
#include "base/ed25519.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace kuvel {
namespace {

EVP_PKEY* asKey(void* key) { return static_cast<EVP_PKEY*>(key); }

// Owns a digest context for one sign or verify call. A failed allocation leaves ctx null, which
// both users check.
struct MdContext {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~MdContext() { EVP_MD_CTX_free(ctx); }
};

// Throws unless the key yields exactly 32 raw bytes.
Bytes rawPublic(EVP_PKEY* key) {
  Bytes out(32);
  std::size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(key, out.data(), &length) != 1 || length != 32) throw std::runtime_error("Ed25519 public key unreadable");
  return out;
}

} // namespace

Ed25519KeyPair generateEd25519() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key) throw std::runtime_error("Ed25519 key generation failed");
  // From here on the key is owned, so every throw below frees it.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owned(key, EVP_PKEY_free);
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(EVP_PKEY2PKCS8(key), PKCS8_PRIV_KEY_INFO_free);
  unsigned char* der = nullptr;
  const int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der) : -1;
  if (length <= 0) throw std::runtime_error("Ed25519 key export failed");
  Ed25519KeyPair pair{Bytes(der, der + length), rawPublic(key)};
  // The pair keeps its own copy of the DER, and OpenSSL's buffer holding the private key is wiped
  // before it is freed.
  OPENSSL_clear_free(der, static_cast<std::size_t>(length));
  return pair;
}

std::optional<Ed25519Signer> Ed25519Signer::fromPkcs8(const Bytes& pkcs8) {
  const unsigned char* cursor = pkcs8.data();
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(pkcs8.size())), PKCS8_PRIV_KEY_INFO_free);
  if (!info) return std::nullopt;
  EVP_PKEY* key = EVP_PKCS82PKEY(info.get());
  if (!key) return std::nullopt;
  // A valid PKCS#8 key of another algorithm is freed and refused, so every signer made here holds
  // an Ed25519 key.
  if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    return std::nullopt;
  }
  return Ed25519Signer(key);
}

// The moved-from signer keeps a null key, which its destructor passes to EVP_PKEY_free, where null
// is ignored.
Ed25519Signer::Ed25519Signer(Ed25519Signer&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }

Ed25519Signer& Ed25519Signer::operator=(Ed25519Signer&& other) noexcept {
  // Swapping hands this signer's old key to `other`, whose destructor frees it.
  std::swap(key_, other.key_);
  return *this;
}

Ed25519Signer::~Ed25519Signer() { EVP_PKEY_free(asKey(key_)); }

Bytes Ed25519Signer::sign(std::string_view message) const {
  MdContext md;
  Bytes signature(64);
  std::size_t length = signature.size();
  // Ed25519 signs the whole message in one pass without a separate digest, so the digest type is
  // null.
  if (!md.ctx || EVP_DigestSignInit(md.ctx, nullptr, nullptr, nullptr, asKey(key_)) != 1 ||
      EVP_DigestSign(md.ctx, signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    throw std::runtime_error("Ed25519 signing failed");
  }
  return signature;
}

Bytes Ed25519Signer::publicKey() const { return rawPublic(asKey(key_)); }

bool verifyEd25519(const Bytes& publicRaw, std::string_view message, const Bytes& signature) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicRaw.data(), publicRaw.size()), EVP_PKEY_free);
  // A public key that does not parse, or a signature that is not 64 bytes, fails before any
  // verification.
  if (!key || signature.size() != 64) return false;
  MdContext md;
  return md.ctx && EVP_DigestVerifyInit(md.ctx, nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(md.ctx, signature.data(), signature.size(), reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

} // namespace kuvel
