#pragma once
// The kiosk's ordering session: one guest's cart, priced outside any check; a check opened only
// when the guest goes to pay; the payment on the kiosk's fiscal device or a cash QR token for the
// counter; the order sent to the kitchen and closed; a check the guest abandons voided. Every event
// goes through the device's event factory, is applied to the session's own copy of its check, and
// only then handed to the sink (the outbox).
#include "base/clock.h"
#include "base/domain_error.h"
#include "base/key_value_store.h"
#include "catalog/availability.h"
#include "domain/check_emitter.h"
#include "domain/payment_flow.h"
#include "domain/receipts_refunds.h"
#include "sync/catalog_translation.h"
#include "sync/kiosk_cart.h"
#include "sync/kiosk_unsettled.h"

#include <boost/json/object.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::sync {

struct KioskPaymentMethods {
  std::string card;
  std::string mealCard;
  std::optional<std::string> cash; // a kiosk without one takes no cash
};

// A display number from the hub for a business date, or nothing.
using NumberSource = std::function<void(const std::string& businessDate, std::function<void(std::optional<std::int64_t>)> done)>;

struct KioskSessionConfig {
  std::shared_ptr<const Catalog> catalog;
  NumberSource numberSource; // empty: local numbers only
  domain::NumberRange numberRange{900, 919};
  std::optional<std::int64_t> lastDisplayNumber;
  domain::FiscalDevice* fiscal = nullptr;
  std::string fiscalDeviceId;
  domain::PaymentLog paymentLog;
  std::vector<std::string> footerLines;
  std::vector<domain::FiscalDepartment> departments;
  std::string qrKey; // raw bytes
  KioskPaymentMethods paymentMethodIds;
  std::int64_t cashQrExpiryMinutes = 30;
  std::function<std::string()> businessDate;
  AvailabilityFn isAvailable; // empty: everything can be ordered
  const Clock* clock = nullptr;
  // Where checks with the guest's money in them are kept across restarts; none: memory only.
  KeyValueStore* store = nullptr;
  std::string unsettledKey;
  domain::IdSource ids; // empty: fresh version-7 identifiers
};

struct KioskPayment {
  domain::PaymentOutcome outcome;
  std::string checkId; // on success
  std::int64_t displayNumber = 0;
};

struct CashRequest {
  bool ok = false;
  std::string code, message; // when refused
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::string token;
  std::string expiresAt;
  std::int64_t totalMinor = 0;
};

struct RefundAsked {
  std::string refundedPaymentId;
  std::vector<std::string> lineIds;
  std::optional<std::string> approvedBy;
  bool inCash = false;
};

enum class CatalogOffer { IGNORED, APPLIED, PENDING };

class KioskSession {
public:
  // Reads back the checks a previous run left unsettled; the store must be loaded.
  KioskSession(events::EventFactory& factory, domain::EventSink sink, KioskSessionConfig config);

  // Set by the screen.
  ServiceType serviceType = ServiceType::TAKEAWAY;
  std::string pickupName;
  std::string tableTent;
  std::optional<boost::json::object> billing;
  std::string language = "tr";

  // Catalogue.
  const std::shared_ptr<const Catalog>& catalog() const { return catalog_; }
  std::shared_ptr<const Catalog> display();
  CatalogOffer offerCatalog(std::shared_ptr<const Catalog> catalog);
  bool isAvailable(std::string_view productId) const;
  std::optional<std::int64_t> price(ItemType type, std::string_view id) const;

  // Cart.
  PricedItem priceItem(const domain::OrderItemInput& item) const;
  PricedItem add(const domain::OrderItemInput& item);
  PricedItem replace(const std::string& key, const domain::OrderItemInput& item);
  void setQuantity(const std::string& key, std::int64_t quantity);
  const std::vector<CartItem>& cart() const { return cart_.items(); }
  domain::CampaignResult promotions() const;
  std::int64_t totalMinor() const { return cart_.totalMinor(); }
  std::int64_t payableMinor() const;
  std::int64_t itemCount() const { return cart_.itemCount(); }
  std::vector<Product> upsells(std::size_t count = 3) const;

  // Starts over for the next guest: an open, unpaid check is voided ("CUSTOMER_LEFT"). Refused
  // (false, nothing changes) while a payment runs on the fiscal device: the guest's card may be
  // charged, and the payment's own end starts over once it knows.
  bool reset();
  bool paymentInFlight() const { return paying_; }

  // Payment types CARD, MEAL_CARD and CASH on the kiosk's fiscal device; on success the order goes
  // to the kitchen, the check is closed and the session starts over.
  void payByCard(PaymentType type, std::optional<std::string> provider, std::function<void(KioskPayment)> done);
  // The check waits for cash at the counter; the guest takes a QR token there.
  void requestCashPayment(std::function<void(CashRequest)> done);
  void refund(const domain::Check& check, const RefundAsked& asked, std::function<void(domain::RefundOutcome)> done);
  // Settles payments left in flight on the current check and on every unsettled one, earlier runs'
  // included; a settled paid check goes to the kitchen and is closed, an abandoned one whose
  // payments all failed is voided.
  void recover(std::function<void(domain::RecoveryResult)> done);

  // Read access.
  const domain::Check* check() const;
  const domain::Check* checkState(const std::string& checkId) const;
  std::vector<domain::Check> knownChecks() const;
  const std::vector<events::Event>& events() const { return events_; }
  std::string businessDateNow() const { return config_.businessDate(); }
  std::optional<std::int64_t> lastDisplayNumber() const { return lastDisplayNumber_; }

  // How the kiosk prices now: the active catalogue, the guest's service type, the availability test.
  KioskPricing pricing() const;

private:
  PricedItem build(const domain::OrderItemInput& item, const std::string& key, bool replacing);
  void abandonCheck(const char* reason);
  void ensureCheck(std::function<void(std::optional<DomainError>)> done);
  void openCheck(std::int64_t displayNumber);
  boost::json::object openPayload(std::int64_t displayNumber) const;
  void attachBilling(const std::string& checkId);
  domain::Emitted emit(const std::string& checkId, const std::string& type, boost::json::object payload);
  domain::CheckWriter writerFor(const std::string& checkId);
  void track(const domain::Emitted& emitted);
  std::optional<std::string> methodOf(PaymentType type) const;
  bool finishPaid(const std::string& checkId);
  void settleAbandoned(const std::string& checkId);
  void recoverNext(std::vector<std::string> checkIds, domain::RecoveryResult sofar, std::function<void(domain::RecoveryResult)> done);

  domain::CheckEmitter emitter_;
  KioskSessionConfig config_;
  std::shared_ptr<const Catalog> catalog_;
  std::shared_ptr<const Catalog> pending_;
  CatalogTranslations translations_;
  KioskCart cart_;
  std::optional<std::string> currentId_;
  std::map<std::string, domain::Check> checks_;
  std::vector<events::Event> events_;
  std::optional<std::int64_t> lastDisplayNumber_;
  UnsettledChecks record_;
  CheckHistories unsettled_;
  RecordFirstDevice fiscal_;
  bool opening_ = false;
  bool paying_ = false;
};

} // namespace kuvel::sync
