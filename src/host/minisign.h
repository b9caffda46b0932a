#pragma once
// Ed25519 signatures in minisign's key and signature file formats.
#include <optional>
#include <string>

namespace kuvel::host {

// Throws CommandError unless `signatureFile` (the text of a .minisig file) is a valid signature of
// `data` made with the key of `publicKeyFile` (the text of a minisign public key file), including
// the signature over its trusted comment.
void verifyMinisign(const std::string& data, const std::string& signatureFile, const std::string& publicKeyFile);

// Strict base64 (standard alphabet, padding optional); nothing when the text is not base64.
std::optional<std::string> decodeBase64(const std::string& text);

} // namespace kuvel::host
