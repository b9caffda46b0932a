/*
 * Builds and checks the Ed25519 signatures that authenticate a device's requests to the hub.
 * textToSign fixes the exact text to sign. signRequest turns a key, a device id and a clock
 * reading into the three header values. signedPath moves those values into the query of a
 * body-less GET. signatureValid rebuilds the same text on the hub's side and verifies it, so both
 * sides must pass the same method, path with query, timestamp string and body.
 */
#include "sync/request_signing.h"

#include "base/base64.h"
#include "base/digest.h"

#include <algorithm>
#include <cctype>

namespace kuvel::sync {
namespace {

// Encodes a query value: letters, digits and - _ . * stay as they are, a space becomes '+', and
// every other byte becomes %XY in upper-case hex, so '=' (0x3D) becomes %3D.
std::string formEncoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out += {'%', hex[c >> 4], hex[c & 0x0f]};
    }
  }
  return out;
}

} // namespace

std::string textToSign(std::string_view method, std::string_view path, std::string_view timestamp, std::string_view body) {
  std::string upper(method);
  // Upper-casing makes "get" and "GET" sign the same text.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper + "\n" + std::string(path) + "\n" + std::string(timestamp) + "\n" + sha256Hex(body);
}

SignatureHeaders signRequest(const Ed25519Signer& key, std::string_view deviceId, std::string_view method, std::string_view path,
                             std::string_view body, std::int64_t unixMillis) {
  const std::string timestamp = std::to_string(unixMillis);
  return {std::string(deviceId), timestamp, base64UrlEncode(key.sign(textToSign(method, path, timestamp, body)))};
}

std::string signedPath(const Ed25519Signer& key, std::string_view deviceId, std::string_view path, std::int64_t unixMillis) {
  const auto headers = signRequest(key, deviceId, "GET", path, "", unixMillis);
  // The three parameters are appended after signing, so the signature covers only the path as
  // given; '?' or '&' is chosen so that a query already in the path is kept.
  return std::string(path) + (path.find('?') == std::string_view::npos ? "?" : "&") + "x-device-id=" + formEncoded(headers.deviceId) +
         "&x-timestamp=" + headers.timestamp + "&x-signature=" + formEncoded(headers.signature);
}

bool signatureValid(const Bytes& publicKey, std::string_view method, std::string_view path, std::string_view timestamp, std::string_view body,
                    std::string_view signature) {
  // A signature that does not decode as base64url fails here, before any verification.
  const auto raw = base64UrlDecode(signature);
  return raw && verifyEd25519(publicKey, textToSign(method, path, timestamp, body), *raw);
}

} // namespace kuvel::sync
