/*
 * Exercises scanCashQr, which takes a signed slip from encodeCashQr and either takes up an
 * existing check for it, rebuilds the order as events, or refuses it. The fixture wires
 * CashQrScanContext to in-memory lookups. findCheck and findRebuilt answer only for the kiosk
 * check id, catalogs resolves only version 0, and lineContext prices lines for the kiosk channel
 * unless pricesKnown is cleared. Tests set those members before each scan, so the same token meets
 * different states.
 */
#include "base/instant.h"
#include "catalog/fallback_catalog.h"
#include "catalog/prices.h"
#include "domain/cash_qr_scan.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::domain;

namespace {

struct CashQrScanTest : ::testing::Test {
  std::shared_ptr<const Catalog> catalog = fallbackCatalog("");
  const std::string kioskCheck = "0192f5a0-1111-7000-8000-00000000abcd";
  std::optional<Check> replica;
  std::optional<Check> rebuilt; // a check a counter rebuilt from the slip
  bool pricesKnown = true;
  CashQrScanContext context;

  CashQrScanTest() {
    context.key = "store-key";
    context.catalogs = [this](std::int64_t v) { return v == 0 ? catalog.get() : nullptr; };
    context.now = *parseInstant("2026-12-12T12:00:00Z"); // Saturday: no happy hour
    context.storeId = std::string(fallback::storeId);
    // The lambdas return copies of the member at call time, so changing replica or rebuilt between
    // scans changes what scanCashQr sees.
    context.findCheck = [this](const std::string& id) { return id == kioskCheck ? replica : std::nullopt; };
    context.findRebuilt = [this](const std::string& id) { return id == kioskCheck ? rebuilt : std::nullopt; };
    context.businessDate = "2026-12-12";
    context.userId = "cashier-1";
    // Each call builds a fresh PriceResolver for the catalogue and service type at context.now.
    // Clearing pricesKnown makes every price lookup empty, while tax rates still resolve.
    context.lineContext = [this](const Catalog& c, ServiceType type) {
      auto prices = std::make_shared<PriceResolver>(priceResolver(c.priceLayers, PriceContext{c.brandId, c.storeId, {}, Channel::KIOSK, type, context.now}));
      return LineContext{c,
                         [this, prices](ItemType t, std::string_view id) { return pricesKnown ? (*prices)(t, id) : std::nullopt; },
                         [&c, this](std::string_view code) { return taxRateAt(c.taxRates, code, context.now, std::nullopt); },
                         {},
                         {}};
    };
  }

  // Encodes slip 905 for a big menu and a souffle, takeaway, expiring thirty minutes after
  // context.now, signed with the context key. The storeId argument lets a test sign a slip for
  // another store.
  std::string token(const std::string& storeId = std::string(fallback::storeId)) const {
    CashQrPayload p;
    p.checkId = kioskCheck;
    p.storeId = storeId;
    p.displayNumber = 905;
    p.catalogVersion = 0;
    p.serviceType = ServiceType::TAKEAWAY;
    p.expiresAt = "2026-12-12T12:30:00Z";
    OrderItemInput menu;
    menu.productId = std::string(fallback::bigMenuId);
    OrderItemInput dessert;
    dessert.productId = std::string(fallback::souffleId);
    p.items = {menu, dessert};
    return encodeCashQr(p, *catalog, context.key);
  }

  Check kioskCheckIn(CheckStatus status) const {
    Check c;
    c.id = kioskCheck;
    c.status = status;
    return c;
  }
};

TEST_F(CashQrScanTest, RefusesWhatMustNotBeSoldAgain) {
  struct Case {
    std::string name;
    std::optional<CheckStatus> replicaStatus;
    std::string storeId, code, message;
  };
  const std::string own(fallback::storeId);
  // A slip naming another store is INVALID. A PAID or CLOSED replica gives ALREADY_PAID, and a
  // VOIDED one gives INVALID. No refusal emits events.
  const Case cases[] = {
      {"another store's slip", std::nullopt, "0192f5a0-0000-7000-8000-000000000999", "INVALID", "QR başka bir şubeye ait"},
      {"paid at another counter", CheckStatus::PAID, own, "ALREADY_PAID", "Sipariş 905 zaten ödendi"},
      {"closed", CheckStatus::CLOSED, own, "ALREADY_PAID", "Sipariş 905 zaten ödendi"},
      {"cancelled", CheckStatus::VOIDED, own, "INVALID", "Sipariş 905 iptal edilmiş"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replica = c.replicaStatus ? std::optional(kioskCheckIn(*c.replicaStatus)) : std::nullopt;
    const auto scan = scanCashQr(token(c.storeId), context);
    EXPECT_FALSE(scan.ok);
    EXPECT_EQ(scan.code, c.code);
    EXPECT_EQ(scan.message, c.message);
    EXPECT_TRUE(scan.events.empty());
  }
  // Appending a character breaks the signature, which is reported as QR_SIGNATURE.
  const auto tampered = scanCashQr(token() + "x", context);
  EXPECT_EQ(tampered.code, "QR_SIGNATURE");
}

TEST_F(CashQrScanTest, ACheckThatExistsForTheSlipIsTakenUpAsItIs) {
  replica = kioskCheckIn(CheckStatus::AWAITING_CASH_PAYMENT);
  // Surrounding whitespace is tolerated. An AWAITING_CASH_PAYMENT check is reused in ORIGINAL mode
  // with no events.
  const auto scan = scanCashQr("  " + token() + "\n", context);
  ASSERT_TRUE(scan.ok) << scan.message;
  EXPECT_EQ(scan.mode, "ORIGINAL");
  EXPECT_EQ(scan.checkId, kioskCheck);
  EXPECT_TRUE(scan.events.empty());

  // The kiosk's check still open, or one a counter rebuilt from the slip: one slip, one check.
  Check counterCopy = kioskCheckIn(CheckStatus::OPEN);
  counterCopy.id = "0192f5a0-2222-7000-8000-00000000abcd";
  counterCopy.sourceCheckId = kioskCheck;
  // An open kiosk check, or a counter check whose sourceCheckId names the slip's check, is reused
  // under its own id. No events are produced, so a slip never makes a second check.
  const struct {
    std::optional<Check> replica, rebuilt;
    std::string checkId;
  } cases[] = {{kioskCheckIn(CheckStatus::OPEN), std::nullopt, kioskCheck}, {std::nullopt, counterCopy, counterCopy.id}};
  for (const auto& c : cases) {
    replica = c.replica;
    rebuilt = c.rebuilt;
    const auto again = scanCashQr(token(), context);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.checkId, c.checkId);
    EXPECT_TRUE(again.events.empty()) << "nothing is rebuilt";
  }
  replica.reset();
  // A counter copy that is CLOSED makes the slip count as paid, and the message carries the slip's
  // display number.
  counterCopy.status = CheckStatus::CLOSED;
  rebuilt = counterCopy;
  const auto paid = scanCashQr(token(), context);
  EXPECT_EQ(paid.code, "ALREADY_PAID");
  EXPECT_EQ(paid.message, "Sipariş 905 zaten ödendi");
}

TEST_F(CashQrScanTest, AnUnknownOrderIsRebuiltInFullOrNotAtAll) {
  // Both a missing check and an EXPIRED one lead to a rebuild.
  for (auto status : {std::optional<CheckStatus>{}, std::optional(CheckStatus::EXPIRED)}) {
    replica = status ? std::optional(kioskCheckIn(*status)) : std::nullopt;
    const auto scan = scanCashQr(token(), context);
    ASSERT_TRUE(scan.ok) << scan.message;
    EXPECT_EQ(scan.mode, "REBUILT");
    // Rebuilt events come in order: CHECK_OPENED with kiosk channel, prepay, takeaway, the slip
    // number and the kiosk check as source; LINES_ADDED with the menu first; then one
    // ADJUSTMENT_APPLIED of 4500 for the menu's dessert reward.
    ASSERT_GE(scan.events.size(), 2u);
    EXPECT_EQ(scan.events[0].type, "CHECK_OPENED");
    const auto& opened = scan.events[0].payload;
    EXPECT_EQ(opened.at("channel"), "KIOSK");
    EXPECT_EQ(opened.at("paymentTiming"), "PREPAY");
    EXPECT_EQ(opened.at("serviceType"), "TAKEAWAY");
    EXPECT_EQ(opened.at("displayNumber"), 905);
    EXPECT_EQ(opened.at("sourceCheckId").as_string(), kioskCheck);
    EXPECT_EQ(scan.events[1].type, "LINES_ADDED");
    EXPECT_EQ(scan.events[1].payload.at("lines").as_array().at(0).at("productId").as_string(), fallback::bigMenuId);
    // Menu plus a souffle: the menu's dessert reward applies at kiosk prices.
    ASSERT_EQ(scan.events.size(), 3u);
    EXPECT_EQ(scan.events[2].type, "ADJUSTMENT_APPLIED");
    EXPECT_EQ(scan.events[2].payload.at("amountMinor"), 4500);
  }

  // With prices missing, the whole scan fails as PRICE_MISSING and returns no events, so no
  // partial check is opened.
  pricesKnown = false;
  replica.reset();
  const auto failed = scanCashQr(token(), context);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.code, "PRICE_MISSING");
  EXPECT_TRUE(failed.events.empty()) << "no empty check is opened";
}

} // namespace
