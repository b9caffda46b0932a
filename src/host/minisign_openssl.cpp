/*
 * Checks minisign signature files against a minisign public key with OpenSSL's Ed25519, and
 * decodes the base64 both files carry. verifyMinisign splits each file into lines, base64-decodes
 * the key line and the two signature lines, checks their sizes and that the key ids match, and
 * then verifies twice: first the file's signature over the data (or over its BLAKE2b-512 digest),
 * then the global signature over that signature plus the trusted comment. Every refusal is thrown
 * through refuse as a CommandError.
 */
#include "host/minisign.h"

#include "host/command_table.h"

#include <openssl/evp.h>

#include <memory>
#include <sstream>
#include <vector>

namespace kuvel::host {
namespace {

// All refusals share one prefix, and [[noreturn]] lets callers treat a refusal as the end of the
// path.
[[noreturn]] void refuse(const std::string& reason) { throw CommandError("update signature refused: " + reason); }

// Maps one character of the standard base64 alphabet to its 6-bit value; '=', '-', '_' and
// anything else give -1.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A trailing '\r' is dropped so CRLF files read like LF files; a final newline adds no empty line,
// and a last line without one is still kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Both OpenSSL objects are freed by their deleters on every path. A key of the wrong length gives
// no pkey, so every failure answers false and the caller reports a mismatch. Ed25519 is one-shot,
// so the digest argument to the init call is null.
bool ed25519Verifies(const std::string& key, const std::string& message, const std::string& signature) {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// The 64-byte BLAKE2b-512 digest; a build without BLAKE2b refuses rather than skipping the check.
std::string blake2b512(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_blake2b512(), nullptr) != 1) refuse("BLAKE2b is not available");
  return std::string(reinterpret_cast<char*>(digest), size);
}

// Writes the bytes in reverse order, as uppercase hex: {0x01, 0xAB} gives "AB01".
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
    out += digits[static_cast<unsigned char>(*it) >> 4];
    out += digits[static_cast<unsigned char>(*it) & 15];
  }
  return out;
}

} // namespace

// Trailing '=' are stripped first, and up to two are allowed whether or not they match the length.
// A body length of 1 mod 4 cannot hold a whole byte and is refused. Example: "QQ==" gives body
// "QQ" (16, 16); the buffer reaches 12 bits, 8 are taken as (1040 >> 4) & 0xFF = 65 = 'A', and the
// 4 left over are dropped.
std::optional<std::string> decodeBase64(const std::string& text) {
  std::string body = text;
  while (!body.empty() && body.back() == '=') body.pop_back();
  if (text.size() - body.size() > 2 || body.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : body) {
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    // Older bits shift out of the unsigned buffer, but at most 13 low bits are ever read, so the
    // wraparound does not matter.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

void verifyMinisign(const std::string& data, const std::string& signatureFile, const std::string& publicKeyFile) {
  // Public key file: a comment line, then base64 of "Ed", the 8-byte key id and the 32-byte key.
  const auto keyLines = lines(publicKeyFile);
  const auto key = keyLines.size() >= 2 ? decodeBase64(keyLines[1]) : std::nullopt;
  // 42 bytes are "Ed", the 8-byte key id and the 32-byte key.
  if (!key || key->size() != 42 || key->compare(0, 2, "Ed") != 0) refuse("the configured public key is not a minisign public key");
  const std::string keyId = key->substr(2, 8), publicKey = key->substr(10);

  // Signature file: untrusted comment, base64 of algorithm, key id and signature, the trusted
  // comment, then base64 of the signature over the signature and the trusted comment.
  const auto sigLines = lines(signatureFile);
  if (sigLines.size() < 4 || !sigLines[2].starts_with("trusted comment: ")) refuse("not a minisign signature");
  const auto signature = decodeBase64(sigLines[1]);
  const auto global = decodeBase64(sigLines[3]);
  // The signature line holds 74 bytes (2 algorithm, 8 key id, 64 signature), and the global
  // signature is 64 bytes.
  if (!signature || signature->size() != 74 || !global || global->size() != 64) refuse("not a minisign signature");
  const std::string algorithm = signature->substr(0, 2), signedBy = signature->substr(2, 8), sig = signature->substr(10);
  if (algorithm != "Ed" && algorithm != "ED") refuse("unknown signature algorithm");
  if (signedBy != keyId) refuse("made with another key (" + hex(signedBy) + ", expected " + hex(keyId) + ")");
  // "ED" signs the BLAKE2b-512 digest of the file, "Ed" the file itself.
  if (!ed25519Verifies(publicKey, algorithm == "ED" ? blake2b512(data) : data, sig)) refuse("the signature does not match the file");
  // 17 is the length of "trusted comment: ", so the global signature covers the signature bytes
  // followed by the comment text alone. This check runs only after the file signature has passed.
  if (!ed25519Verifies(publicKey, sig + sigLines[2].substr(17), *global)) refuse("the trusted comment's signature does not match");
}

} // namespace kuvel::host
