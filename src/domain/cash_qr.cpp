/*
 * Builds and reads the cash-payment QR token "Q1.<payload>.<signature>". The payload is base64url
 * JSON with one-letter keys, carrying product, group and option codes instead of ids, and the
 * signature is a truncated HMAC-SHA256 over the tag and the payload part. encodeCashQr requires
 * the catalogue version named in the payload. decodeCashQr checks the shape, then the signature,
 * then parses, then checks the expiry, and finally looks up the catalogue by version to turn codes
 * back into ids. isCashQrText only tests the shape, without the key.
 */
#include "domain/cash_qr.h"

#include "base/base64.h"
#include "base/digest.h"
#include "base/domain_error.h"
#include "base/ids.h"
#include "base/instant.h"
#include "base/random.h"
#include "base/range_failure.h"
#include "base/turkish_text.h"

#include <boost/json.hpp>

#include <span>

namespace kuvel::domain {
namespace json = boost::json;
namespace {

constexpr std::string_view kTag = "Q1";
constexpr std::size_t kSignatureBytes = 16;
constexpr std::int64_t kLatestExpirySeconds = 9'000'000'000;

// The tag is signed together with the payload, and only the first kSignatureBytes of the MAC are
// kept, which keeps the token short.
std::string signature(std::string_view key, std::string_view payloadPart) {
  std::string message;
  message.reserve(kTag.size() + 1 + payloadPart.size());
  message.append(kTag).append(".").append(payloadPart);
  auto mac = hmacSha256(key, message);
  return base64UrlEncode(std::span<const std::uint8_t>(mac.data(), kSignatureBytes));
}

// Every malformed value gives QR_FORMAT; codes missing from the catalogue throw their own errors
// instead.
[[noreturn]] void unreadable() { throw DomainError("QR_FORMAT", "QR payload is unreadable"); }

// ---- encoding ----

json::array encodeSelections(const Selections& selections, const Catalog& catalog) {
  // Each group becomes [groupCode, [[optionCode, quantity, nested groups]...]], where nested
  // groups appear only for a choice that has children. An unknown group, or an option outside its
  // group, throws.
  json::array groups;
  for (const auto& [groupId, choices] : selections) {
    const ModifierGroup* group = catalog.group(groupId);
    if (!group) throw DomainError("UNKNOWN_GROUP", "group " + groupId + " not in catalog");
    json::array encoded;
    for (const auto& choice : choices) {
      const ModifierOption* option = nullptr;
      for (const auto& o : group->options)
        if (o.id == choice.modifierId) option = &o;
      if (!option) throw DomainError("OPTION_NOT_IN_GROUP", "option " + choice.modifierId + " not in " + group->code);
      json::array c{json::string(option->code), choice.quantity};
      if (!choice.children.empty()) c.emplace_back(encodeSelections(choice.children, catalog));
      encoded.emplace_back(std::move(c));
    }
    groups.emplace_back(json::array{json::string(group->code), std::move(encoded)});
  }
  return groups;
}

std::int64_t wholePieces(const OrderItemInput& item) {
  // quantityMilli takes precedence and must be whole pieces: 3000 gives 3, while 2500 is refused.
  if (!item.quantityMilli) return item.quantity;
  if (*item.quantityMilli % 1000 != 0)
    throw DomainError("QUANTITY_INVALID", "a cash QR carries whole pieces, got quantityMilli " + std::to_string(*item.quantityMilli));
  return *item.quantityMilli / 1000;
}

// ---- decoding ----

const json::array& arrayOf(const json::value& v) {
  if (!v.is_array()) unreadable();
  return v.as_array();
}
const json::string& textOf(const json::value& v) {
  if (!v.is_string()) unreadable();
  return v.as_string();
}
std::int64_t integerOf(const json::value& v) {
  // Unlike the lenient campaign reader, a double is refused here, even a whole one.
  if (v.is_int64()) return v.as_int64();
  if (v.is_uint64() && v.as_uint64() <= static_cast<std::uint64_t>(maxSafeInteger)) return static_cast<std::int64_t>(v.as_uint64());
  unreadable();
}
const json::value& member(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v) unreadable();
  return *v;
}

class SelectionDecoder {
public:
  explicit SelectionDecoder(const Catalog& catalog) {
    for (const auto& [id, group] : catalog.modifierGroups) byCode_.emplace(group.code, &group);
  }

  // Mirrors encodeSelections: each entry must be exactly a [code, choices] pair, and codes are
  // turned back into group ids.
  Selections decode(const json::value& encoded) const {
    Selections selections;
    for (const auto& entry : arrayOf(encoded)) {
      const auto& pair = arrayOf(entry);
      if (pair.size() != 2) unreadable();
      const std::string code(textOf(pair[0]));
      auto found = byCode_.find(code);
      if (found == byCode_.end()) throw DomainError("UNKNOWN_GROUP", "group code " + code + " not in catalog");
      const ModifierGroup& group = *found->second;
      std::vector<OptionChoice> choices;
      for (const auto& c : arrayOf(pair[1])) choices.push_back(choice(c, group));
      selections.emplace_back(group.id, std::move(choices));
    }
    return selections;
  }

private:
  OptionChoice choice(const json::value& encoded, const ModifierGroup& group) const {
    const auto& parts = arrayOf(encoded);
    // One to three parts: the code, an optional quantity (default 1) and optional nested
    // selections.
    if (parts.empty() || parts.size() > 3) unreadable();
    const std::string code(textOf(parts[0]));
    const ModifierOption* option = nullptr;
    for (const auto& o : group.options)
      if (o.code == code) {
        option = &o;
        break;
      }
    if (!option) throw DomainError("OPTION_NOT_IN_GROUP", "option code " + code + " not in " + group.code);
    OptionChoice choice{option->id};
    if (parts.size() >= 2) choice.quantity = integerOf(parts[1]);
    // Nested selections are decoded with the same group index.
    if (parts.size() == 3) choice.children = decode(parts[2]);
    return choice;
  }

  TextMap<const ModifierGroup*> byCode_;
};

OrderItemInput decodeItem(const json::value& encoded, const Catalog& catalog, const SelectionDecoder& selections) {
  const auto& parts = arrayOf(encoded);
  // Expects [productCode, quantity, selections] with an optional fourth note.
  if (parts.size() < 3 || parts.size() > 4) unreadable();
  const std::string code(textOf(parts[0]));
  auto found = catalog.byCode.find(code);
  // Codes index catalog.products, whose first member is the product id.
  if (found == catalog.byCode.end()) throw DomainError("PRODUCT_NOT_FOUND", "product code " + code + " not in catalog");
  OrderItemInput item;
  item.productId = catalog.products[found->second].first;
  item.quantity = integerOf(parts[1]);
  item.selections = selections.decode(parts[2]);
  if (parts.size() == 4) item.note = std::string(textOf(parts[3]));
  return item;
}

bool isBase64UrlChar(char c) {
  // The base64url alphabet, without '=' padding.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

std::string encodeCashQr(const CashQrPayload& input, const Catalog& catalog, std::string_view key) {
  // The payload names its catalogue version, so encoding with any other catalogue would make the
  // codes mean something else on decode.
  if (catalog.version != input.catalogVersion) throw DomainError("CATALOG_VERSION_MISMATCH", "catalog version differs from payload");
  json::array items;
  for (const auto& item : input.items) {
    const Product* product = catalog.product(item.productId);
    if (!product) throw DomainError("PRODUCT_NOT_FOUND", "product " + item.productId + " not in catalog");
    json::array encoded{json::string(product->code), wholePieces(item), encodeSelections(item.selections, catalog)};
    // An empty note is left out rather than encoded.
    if (item.note && !item.note->empty()) encoded.emplace_back(json::string(*item.note));
    items.emplace_back(std::move(encoded));
  }
  auto expires = parseInstant(input.expiresAt);
  if (!expires) throw DomainError("QR_FORMAT", "expiry " + input.expiresAt + " is not a date");
  const std::int64_t ms = unixMillis(*expires);
  // Floors toward negative infinity: -1500 ms gives -2 seconds, where plain division would give
  // -1.
  const std::int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);

  json::object payload;
  // One-letter keys and short ids keep the token small enough for the QR code.
  payload["c"] = toShortId(input.checkId);
  payload["s"] = toShortId(input.storeId);
  payload["n"] = input.displayNumber;
  payload["v"] = input.catalogVersion;
  // The service type is stored as its enum number; decoding range-checks it.
  payload["t"] = static_cast<int>(input.serviceType);
  payload["e"] = seconds;
  payload["i"] = std::move(items);
  if (input.pickupName && !input.pickupName->empty()) payload["p"] = *input.pickupName;

  // The signature covers the encoded text itself, so verification needs no re-serialising.
  const std::string payloadPart = base64UrlEncode(json::serialize(payload));
  std::string token;
  token.append(kTag).append(".").append(payloadPart).append(".").append(signature(key, payloadPart));
  // The limit applies to the whole token, the same one that isCashQrText and decodeCashQr enforce.
  if (token.size() > kCashQrMaxLength)
    throw DomainError("QR_FORMAT", "Sipariş nakit ödeme QR koduna sığmıyor; lütfen siparişi bölün ya da kartla ödeyin.");
  return token;
}

bool isCashQrText(std::string_view text) {
  std::string_view t = trimmed(text);
  // Surrounding whitespace is trimmed here, unlike in decodeCashQr.
  if (t.size() > kCashQrMaxLength || !t.starts_with("Q1.")) return false;
  t.remove_prefix(3);
  auto dot = t.find('.');
  // Both the payload and the signature must be non-empty; any second dot fails the alphabet test
  // below.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == t.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != dot && !isBase64UrlChar(t[i])) return false;
  return true;
}

CashQrPayload decodeCashQr(std::string_view token, std::string_view key, const CatalogByVersion& catalogs, TimePoint now) {
  if (token.size() > kCashQrMaxLength) throw DomainError("QR_FORMAT", "not a cash QR token");
  const auto first = token.find('.');
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  // Exactly two dots, with the exact tag before the first.
  if (second == std::string_view::npos || token.substr(0, first) != kTag || token.find('.', second + 1) != std::string_view::npos)
    throw DomainError("QR_FORMAT", "not a cash QR token");
  const std::string_view payloadPart = token.substr(first + 1, second - first - 1);
  const std::string_view signaturePart = token.substr(second + 1);
  if (payloadPart.empty() || signaturePart.empty()) throw DomainError("QR_FORMAT", "not a cash QR token");

  // The signature is checked before any decoding, so a mismatch is QR_SIGNATURE even when the
  // payload is also malformed.
  if (!secretsEqual(signature(key, payloadPart), signaturePart)) throw DomainError("QR_SIGNATURE", "QR signature is invalid");

  auto bytes = base64UrlDecode(payloadPart);
  if (!bytes) unreadable();
  boost::system::error_code ec;
  json::value parsed = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), ec);
  if (ec || !parsed.is_object()) unreadable();
  const json::object& p = parsed.as_object();

  CashQrPayload out;
  try {
    // A short id that fromShortId cannot expand is reported as an unreadable payload.
    out.checkId = fromShortId(textOf(member(p, "c")));
    out.storeId = fromShortId(textOf(member(p, "s")));
  } catch (const RangeFailure&) {
    unreadable();
  }
  out.displayNumber = integerOf(member(p, "n"));
  out.catalogVersion = integerOf(member(p, "v"));
  const std::int64_t type = integerOf(member(p, "t"));
  const std::int64_t expirySeconds = integerOf(member(p, "e"));
  const auto& items = arrayOf(member(p, "i"));
  // The pickup name is optional, but when present it must be text.
  if (const json::value* name = p.if_contains("p")) out.pickupName = std::string(textOf(*name));
  // Instants are held in nanoseconds: an expiry past 2262 (or before 1970) is no expiry of ours.
  if (expirySeconds < 0 || expirySeconds > kLatestExpirySeconds) unreadable();

  // The expiry must be strictly in the future at millisecond resolution: an expiry equal to now
  // has expired.
  if (expirySeconds * 1000 <= unixMillis(now)) throw DomainError("QR_EXPIRED", "QR has expired");
  // An empty lookup counts as an unknown version, which is reported before the service type is
  // checked.
  const Catalog* catalog = catalogs ? catalogs(out.catalogVersion) : nullptr;
  if (!catalog)
    throw DomainError("CATALOG_VERSION_UNKNOWN", "catalog version " + std::to_string(out.catalogVersion) + " not available");
  if (type < 0 || type > static_cast<std::int64_t>(ServiceType::DELIVERY)) throw DomainError("QR_FORMAT", "unknown service type");
  out.serviceType = static_cast<ServiceType>(type);
  // The expiry is rebuilt from whole seconds, so the text may differ from the one given to
  // encodeCashQr.
  out.expiresAt = formatInstant(fromUnixMillis(expirySeconds * 1000));

  // Built once per catalogue and shared by every item.
  const SelectionDecoder selections(*catalog);
  for (const auto& item : items) out.items.push_back(decodeItem(item, *catalog, selections));
  return out;
}

} // namespace kuvel::domain
