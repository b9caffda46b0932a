#pragma once
// The cash-payment QR token a kiosk prints for a guest who pays at the counter:
// "Q1.{payload}.{signature}", the payload a compact JSON of the order in base64url, the signature
// the first 16 bytes of HMAC-SHA256 under the store's QR key. Products, groups and options travel
// by catalogue code to keep the token short.
#include "base/enums.h"
#include "catalog/catalog.h"
#include "domain/build_lines.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::domain {

// The hub takes at most this many characters of a token for printing; longer texts are no token.
inline constexpr std::size_t kCashQrMaxLength = 2000;

struct CashQrPayload {
  std::string checkId;
  std::string storeId;
  std::int64_t displayNumber = 0;
  std::int64_t catalogVersion = 0;
  ServiceType serviceType = ServiceType::DINE_IN;
  std::string expiresAt; // ISO text; the token keeps whole seconds
  std::optional<std::string> pickupName;
  std::vector<OrderItemInput> items; // whole pieces in `quantity`
};

// DomainError CATALOG_VERSION_MISMATCH, PRODUCT_NOT_FOUND, UNKNOWN_GROUP, OPTION_NOT_IN_GROUP;
// QUANTITY_INVALID for an item that is not whole pieces; QR_FORMAT when the order is too large
// for a token the hub can print.
std::string encodeCashQr(const CashQrPayload& input, const Catalog& catalog, std::string_view key);

// The token's shape: trimmed, "Q1", ".", base64url characters, ".", base64url characters.
bool isCashQrText(std::string_view text);

using CatalogByVersion = std::function<const Catalog*(std::int64_t version)>;

// The signature is checked (in constant time) before anything of the payload is read. DomainError
// QR_FORMAT, QR_SIGNATURE, QR_EXPIRED, CATALOG_VERSION_UNKNOWN, PRODUCT_NOT_FOUND, UNKNOWN_GROUP,
// OPTION_NOT_IN_GROUP.
CashQrPayload decodeCashQr(std::string_view token, std::string_view key, const CatalogByVersion& catalogs, TimePoint now);

} // namespace kuvel::domain
