#pragma once
// Requests to the hub are signed with the device's Ed25519 key. The signed text is
// "METHOD\npath?query\nmillis\nsha256hex(body)"; the path is exactly the one requested, without
// scheme, host or port.
#include "base/ed25519.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuvel::sync {

struct SignatureHeaders {
  std::string deviceId;  // x-device-id
  std::string timestamp; // x-timestamp: decimal milliseconds since the Unix epoch
  std::string signature; // x-signature: base64url of the 64-byte signature
};

std::string textToSign(std::string_view method, std::string_view path, std::string_view timestamp, std::string_view body);

SignatureHeaders signRequest(const Ed25519Signer& key, std::string_view deviceId, std::string_view method, std::string_view path,
                             std::string_view body, std::int64_t unixMillis);

// For requests that cannot carry headers (the live socket): a signed GET with an empty body, its
// three values appended to the path as form-encoded query parameters.
std::string signedPath(const Ed25519Signer& key, std::string_view deviceId, std::string_view path, std::int64_t unixMillis);

// The hub's side: true when `signature` signs the request under `publicKey`.
bool signatureValid(const Bytes& publicKey, std::string_view method, std::string_view path, std::string_view timestamp, std::string_view body,
                    std::string_view signature);

} // namespace kuvel::sync
