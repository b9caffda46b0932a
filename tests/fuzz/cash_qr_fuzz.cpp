// Any scanned text is refused with a DomainError or decoded; nothing else escapes. The input is
// tried twice: as the scanned text itself, and signed with the store key as a token's payload, so
// the payload reader behind the signature check is reached too.
#include "base/base64.h"
#include "base/digest.h"
#include "base/domain_error.h"
#include "base/instant.h"
#include "catalog/fallback_catalog.h"
#include "domain/cash_qr.h"

#include <cstdlib>
#include <span>

namespace {

const std::string kKey = "fuzz-store-key";

void decode(const std::string& text) {
  static const auto catalog = kuvel::fallbackCatalog("");
  static const kuvel::domain::CatalogByVersion catalogs = [](std::int64_t v) { return v == 0 ? catalog.get() : nullptr; };
  static const kuvel::TimePoint now = *kuvel::parseInstant("2026-12-12T12:00:00Z");
  try {
    auto payload = kuvel::domain::decodeCashQr(text, kKey, catalogs, now);
    if (!kuvel::domain::isCashQrText(text)) std::abort(); // decoded, yet not recognised as a token
    // What decodes must encode again.
    (void)kuvel::domain::encodeCashQr(payload, *catalog, kKey);
  } catch (const kuvel::DomainError&) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  decode(text);
  const std::string part = kuvel::base64UrlEncode(text);
  const auto mac = kuvel::hmacSha256(kKey, "Q1." + part);
  decode("Q1." + part + "." + kuvel::base64UrlEncode(std::span<const std::uint8_t>(mac.data(), 16)));
  return 0;
}
