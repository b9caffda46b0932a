/*
 * Tests Ed25519 request signing. The signed text joins, with newlines, the upper-cased method, the
 * path with its query, the millisecond timestamp and the SHA-256 hex of the body. signRequest
 * returns the device id, the timestamp and a base64url signature of 64 bytes. signedPath appends
 * the same three values as query parameters. signatureValid must reject a change to any signed
 * part, a different key, or an undecodable signature.
 */
#include "sync/request_signing.h"

#include "base/base64.h"
#include "base/digest.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;

TEST(RequestSigning, SignsThePathWithItsQueryAndTheBodyDigest) {
  const auto pair = generateEd25519();
  const auto key = Ed25519Signer::fromPkcs8(pair.privatePkcs8);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->publicKey(), pair.publicRaw);

  const auto headers = signRequest(*key, "pos-1", "get", "/v1/feed?after=0&limit=500", "", 1797076800000);
  EXPECT_EQ(headers.deviceId, "pos-1");
  EXPECT_EQ(headers.timestamp, "1797076800000");
  // The method "get" is upper-cased, and the last line is the SHA-256 hex of an empty body.
  EXPECT_EQ(textToSign("get", "/v1/feed?after=0&limit=500", "1797076800000", ""),
            "GET\n/v1/feed?after=0&limit=500\n1797076800000\ne3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(base64UrlDecode(headers.signature)->size(), 64u);
  EXPECT_TRUE(signatureValid(pair.publicRaw, "GET", "/v1/feed?after=0&limit=500", headers.timestamp, "", headers.signature));

  struct Tampered {
    const char* what;
    const char* path;
    const char* timestamp;
    const char* body;
  };
  // Each case changes exactly one signed part while keeping the original signature.
  for (const auto& t : {Tampered{"another query", "/v1/feed?after=1&limit=500", "1797076800000", ""},
                        Tampered{"another time", "/v1/feed?after=0&limit=500", "1797076800001", ""},
                        Tampered{"a body", "/v1/feed?after=0&limit=500", "1797076800000", "{}"}}) {
    EXPECT_FALSE(signatureValid(pair.publicRaw, "GET", t.path, t.timestamp, t.body, headers.signature)) << t.what;
  }
  EXPECT_FALSE(signatureValid(generateEd25519().publicRaw, "GET", "/v1/feed?after=0&limit=500", headers.timestamp, "", headers.signature)) << "another key";
  EXPECT_FALSE(signatureValid(pair.publicRaw, "GET", "/v1/feed?after=0&limit=500", headers.timestamp, "", "not base64!")) << "garbage";
}

TEST(RequestSigning, SignedPathsAddTheValuesAsQueryParameters) {
  const auto pair = generateEd25519();
  const auto key = Ed25519Signer::fromPkcs8(pair.privatePkcs8);
  const std::string path = signedPath(*key, "pos 1/a", "/v1/stream?after=12", 1797076800000);
  // The device id "pos 1/a" is form-encoded as pos+1%2Fa, and the signature is the last parameter.
  ASSERT_EQ(path.rfind("/v1/stream?after=12&x-device-id=pos+1%2Fa&x-timestamp=1797076800000&x-signature=", 0), 0u) << path;
  const std::string signature = path.substr(path.find("x-signature=") + 12);
  // The signature covers the path as it was before the x- parameters were added.
  EXPECT_TRUE(signatureValid(pair.publicRaw, "GET", "/v1/stream?after=12", "1797076800000", "", signature));
  // A path without a query gets "?" before the first added parameter instead of "&".
  EXPECT_EQ(signedPath(*key, "d", "/v1/stream", 1).rfind("/v1/stream?x-device-id=d&", 0), 0u);
  // Bytes that are not a PKCS#8 Ed25519 key give no signer.
  EXPECT_FALSE(Ed25519Signer::fromPkcs8({1, 2, 3}));
}
