/*
 * Tests the signed cash QR token codec. encodeCashQr turns a CashQrPayload into compact JSON keyed
 * by catalogue codes and signs it with a store key. decodeCashQr checks format, signature and
 * expiry, then maps codes back to ids through a CatalogByVersion. The fixture offers a payload
 * with nested menu choices and signedToken, which signs any JSON so that errors raised after the
 * signature can be reached. Refusals are DomainError values, checked by code and message through
 * expectRefused.
 */
#include "base/base64.h"
#include "base/digest.h"
#include "base/domain_error.h"
#include "base/instant.h"
#include "catalog/fallback_catalog.h"
#include "domain/cash_qr.h"

#include <gtest/gtest.h>

#include <span>

using namespace kuvel;
using namespace kuvel::domain;

namespace {

const std::string kKey = "store-qr-key-0123456789abcdefghij";
const std::string kMenuGroup = "0192f5a0-0000-7000-8000-000000000208"; // MENU_ICECEK
const std::string kKolaOption = "0192f5a0-0000-7000-8000-000000000320";
const std::string kDrinkSize = "0192f5a0-0000-7000-8000-000000000205"; // ICECEK_BOY
const std::string kLarge = "0192f5a0-0000-7000-8000-000000000314";

struct CashQrTest : ::testing::Test {
  std::shared_ptr<const Catalog> catalog = fallbackCatalog("");
  const TimePoint now = *parseInstant("2026-12-12T12:00:00Z");
  // Returns the catalogue only for its own version. Any other version gives nullptr, which
  // decoding reports as CATALOG_VERSION_UNKNOWN.
  CatalogByVersion catalogs = [this](std::int64_t v) { return v == catalog->version ? catalog.get() : nullptr; };

  CashQrPayload payload() const {
    CashQrPayload p;
    p.checkId = "0192f5a0-1111-7000-8000-00000000abcd";
    p.storeId = std::string(fallback::storeId);
    p.displayNumber = 912;
    p.catalogVersion = 0;
    p.serviceType = ServiceType::TAKEAWAY;
    p.expiresAt = "2026-12-12T12:30:00.000Z";
    p.pickupName = "Ayşe";
    OrderItemInput menu;
    menu.productId = std::string(fallback::bigMenuId);
    menu.quantity = 2;
    // One menu group choice: two colas, each with a nested size group choosing the large option,
    // so the round trip covers a child selection inside an option.
    menu.selections = {{kMenuGroup, {OptionChoice{kKolaOption, 2, {{kDrinkSize, {OptionChoice{kLarge}}}}}}}};
    menu.note = "buzsuz";
    OrderItemInput ayran;
    ayran.productId = std::string(fallback::ayranId);
    p.items = {menu, ayran};
    return p;
  }

  // The layout is Q1.<payload>.<signature>. The MAC covers the tag and the payload text, and only
  // its first 16 bytes are kept, which unpadded base64url writes as 22 characters.
  std::string signedToken(const std::string& payloadJson) const {
    const std::string part = base64UrlEncode(payloadJson);
    auto mac = hmacSha256(kKey, "Q1." + part);
    return "Q1." + part + "." + base64UrlEncode(std::span<const std::uint8_t>(mac.data(), 16));
  }
};

// Only a DomainError is caught. A normal return is recorded as a failure, and any other exception
// escapes to gtest.
void expectRefused(const std::function<void()>& call, const std::string& code, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "accepted, expected " << code;
  } catch (const DomainError& e) {
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(Hmac, MatchesTheStandardTestVector) {
  auto mac = hmacSha256("Jefe", "what do ya want for nothing?");
  std::string hex;
  // Writes each byte as two lower-case hex digits, high nibble first.
  for (auto b : mac) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  EXPECT_EQ(hex, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST_F(CashQrTest, RoundTripsItemsChoicesChildrenAndNames) {
  const auto input = payload();
  const std::string token = encodeCashQr(input, *catalog, kKey);
  ASSERT_TRUE(isCashQrText(token));
  const auto back = decodeCashQr(token, kKey, catalogs, now);
  EXPECT_EQ(back.checkId, input.checkId);
  EXPECT_EQ(back.storeId, input.storeId);
  EXPECT_EQ(back.displayNumber, 912);
  EXPECT_EQ(back.serviceType, ServiceType::TAKEAWAY);
  EXPECT_EQ(back.expiresAt, "2026-12-12T12:30:00.000Z");
  EXPECT_EQ(back.pickupName, "Ayşe");
  ASSERT_EQ(back.items.size(), 2u);
  const auto& menu = back.items[0];
  EXPECT_EQ(menu.productId, fallback::bigMenuId);
  EXPECT_EQ(menu.quantity, 2);
  EXPECT_EQ(menu.note, "buzsuz");
  ASSERT_EQ(menu.selections.size(), 1u);
  EXPECT_EQ(menu.selections[0].first, kMenuGroup);
  const auto& kola = menu.selections[0].second.at(0);
  EXPECT_EQ(kola.modifierId, kKolaOption);
  EXPECT_EQ(kola.quantity, 2);
  ASSERT_EQ(kola.children.size(), 1u);
  EXPECT_EQ(kola.children[0].first, kDrinkSize);
  EXPECT_EQ(kola.children[0].second.at(0).modifierId, kLarge);
  // The large option, built without a quantity, decodes with quantity 1. The ayran item, given no
  // note, decodes without one.
  EXPECT_EQ(kola.children[0].second.at(0).quantity, 1);
  EXPECT_FALSE(back.items[1].note);
}

TEST_F(CashQrTest, PayloadIsCompactJsonByCode) {
  // With the note, pickup name and second item removed, the payload shows ids as short encoded
  // strings, catalogue entries by code and choices as nested arrays.
  auto input = payload();
  input.items.resize(1);
  input.items[0].note.reset();
  input.pickupName.reset();
  const std::string token = encodeCashQr(input, *catalog, kKey);
  // Takes the text between the three-character tag prefix and the last dot, which is the payload
  // part.
  const std::string part = token.substr(3, token.rfind('.') - 3);
  auto bytes = base64UrlDecode(part);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
            R"({"c":"AZL1oBERcACAAAAAAACrzQ","s":"AZL1oAAAcACAAAAAAAAAAQ","n":912,"v":0,"t":1,"e":1797078600,)"
            R"("i":[["BIGMENU",2,[["MENU_ICECEK",[["KOLA",2,[["ICECEK_BOY",[["BUYUK",1]]]]]]]]]]})");
  EXPECT_EQ(token.size() - token.rfind('.') - 1, 22u);
}

TEST_F(CashQrTest, RefusesBadTokensWithTheirCode) {
  const std::string token = encodeCashQr(payload(), *catalog, kKey);
  const auto payloadStart = token.find('.') + 1;
  std::string altered = token;
  // Flips one payload character between A and B, so the text changes whatever that character held.
  altered[payloadStart + 5] = altered[payloadStart + 5] == 'A' ? 'B' : 'A';
  std::string alteredSignature = token;
  alteredSignature.back() = alteredSignature.back() == 'A' ? 'B' : 'A';

  struct Case {
    std::string name, text, key, code, message;
    TimePoint at;
  };
  // The token is refused at its expiry instant and accepted one second before it, so it is valid
  // only strictly before expiresAt.
  const TimePoint expiry = *parseInstant("2026-12-12T12:30:00Z");
  // Shape errors give QR_FORMAT: an empty signature, a bare or different tag, a fourth part, or a
  // 2000-character payload. Any signature mismatch gives QR_SIGNATURE, including another store's
  // key and a shortened signature.
  const Case cases[] = {
      {"payload altered by one character", altered, kKey, "QR_SIGNATURE", "QR signature is invalid", now},
      {"signature altered", alteredSignature, kKey, "QR_SIGNATURE", "QR signature is invalid", now},
      {"signature cut short", token.substr(0, token.size() - 3), kKey, "QR_SIGNATURE", "QR signature is invalid", now},
      {"another store's key", token, "other-key", "QR_SIGNATURE", "QR signature is invalid", now},
      {"signature missing", token.substr(0, token.rfind('.') + 1), kKey, "QR_FORMAT", "not a cash QR token", now},
      {"only the tag", "Q1", kKey, "QR_FORMAT", "not a cash QR token", now},
      {"another version tag", "Q2" + token.substr(2), kKey, "QR_FORMAT", "not a cash QR token", now},
      {"a fourth part", token + ".x", kKey, "QR_FORMAT", "not a cash QR token", now},
      {"longer than the hub keeps", "Q1." + std::string(2000, 'A') + ".x", kKey, "QR_FORMAT", "not a cash QR token", now},
      {"at its expiry", token, kKey, "QR_EXPIRED", "QR has expired", expiry},
      {"one second after its expiry", token, kKey, "QR_EXPIRED", "QR has expired", expiry + std::chrono::seconds(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused([&] { decodeCashQr(c.text, c.key, catalogs, c.at); }, c.code, c.message);
  }
  EXPECT_NO_THROW(decodeCashQr(token, kKey, catalogs, expiry - std::chrono::seconds(1)));
}

TEST_F(CashQrTest, SignedButUnusablePayloadsAreRefusedAfterTheSignature) {
  const std::string good = R"("c":"AZL1oBERcACAAAAAAACrzQ","s":"AZL1oAAAcACAAAAAAAAAAQ","n":1,"e":1900000000,)";
  struct Case {
    std::string json, code, message;
  };
  // signedToken gives valid signatures, so each refusal here comes from reading the payload. The
  // cases cover non-object JSON, a missing i, a short id, an unknown version, service type 3,
  // unknown product, group and option codes, and a quantity written as a string.
  const Case cases[] = {
      {"not json", "QR_FORMAT", "QR payload is unreadable"},
      {"[1,2]", "QR_FORMAT", "QR payload is unreadable"},
      {"{" + good + R"("v":0,"t":0})", "QR_FORMAT", "QR payload is unreadable"},
      {R"({"c":"short","s":"AZL1oAAAcACAAAAAAAAAAQ","n":1,"v":0,"t":0,"e":1900000000,"i":[]})", "QR_FORMAT", "QR payload is unreadable"},
      {"{" + good + R"("v":7,"t":0,"i":[]})", "CATALOG_VERSION_UNKNOWN", "catalog version 7 not available"},
      {"{" + good + R"("v":0,"t":3,"i":[]})", "QR_FORMAT", "unknown service type"},
      {"{" + good + R"("v":0,"t":0,"i":[["NOPE",1,[]]]})", "PRODUCT_NOT_FOUND", "product code NOPE not in catalog"},
      {"{" + good + R"("v":0,"t":0,"i":[["KOLA",1,[["NOPE",[]]]]]})", "UNKNOWN_GROUP", "group code NOPE not in catalog"},
      {"{" + good + R"("v":0,"t":0,"i":[["KOLA",1,[["ICECEK_BOY",[["DEV"]]]]]]})", "OPTION_NOT_IN_GROUP",
       "option code DEV not in ICECEK_BOY"},
      {"{" + good + R"("v":0,"t":0,"i":[["KOLA","1",[]]]})", "QR_FORMAT", "QR payload is unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectRefused([&] { decodeCashQr(signedToken(c.json), kKey, catalogs, now); }, c.code, c.message);
  }
}

// Encoding checks the payload against the catalogue: the version must match, products must exist
// and each option must belong to its group. 200 copies of the menu item make a token too long to
// keep and are refused as QR_FORMAT.
TEST_F(CashQrTest, EncodingRefusesWhatTheCatalogueDoesNotKnow) {
  auto wrongVersion = payload();
  wrongVersion.catalogVersion = 2;
  expectRefused([&] { encodeCashQr(wrongVersion, *catalog, kKey); }, "CATALOG_VERSION_MISMATCH", "catalog version differs from payload");
  auto unknownProduct = payload();
  unknownProduct.items[1].productId = "p-x";
  expectRefused([&] { encodeCashQr(unknownProduct, *catalog, kKey); }, "PRODUCT_NOT_FOUND", "product p-x not in catalog");
  auto foreignOption = payload();
  foreignOption.items[0].selections[0].second[0].modifierId = kLarge;
  expectRefused([&] { encodeCashQr(foreignOption, *catalog, kKey); }, "OPTION_NOT_IN_GROUP", "option " + kLarge + " not in MENU_ICECEK");
  auto huge = payload();
  huge.items.assign(200, huge.items[0]);
  try {
    encodeCashQr(huge, *catalog, kKey);
    ADD_FAILURE() << "a token longer than the hub keeps was made";
  } catch (const DomainError& e) {
    EXPECT_EQ(e.code(), "QR_FORMAT");
  }
}

TEST(CashQrText, RecognisesTheShape) {
  struct Case {
    std::string text;
    bool token;
  };
  // Only the shape is judged: the upper-case Q1 tag and two non-empty base64url parts, with
  // surrounding whitespace allowed. Padding with =, a missing part and a plain barcode are
  // rejected.
  const Case cases[] = {{"Q1.abc.def", true},   {"  Q1.a-_9.Z \n", true}, {"Q1..def", false}, {"Q1.abc.", false},
                        {"Q1.ab=c.def", false}, {"q1.abc.def", false},    {"Q1.abc", false},  {"8690000000012", false}};
  for (const auto& c : cases) EXPECT_EQ(isCashQrText(c.text), c.token) << c.text;
}

} // namespace
