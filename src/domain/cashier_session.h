#pragma once
// The cashier session: the one object through which a counter or waiter screen changes checks. It
// holds the check being worked on, turns each action into events that are applied at once (a
// refused action leaves nothing behind) and hands accepted ones to the outbox. Payments, refunds,
// delivery and kitchen actions run against the current check or, through `onCheck`, against any
// check the replica knows, which is current for the length of the action only.
//
// Synchronous operations raise DomainError for rule violations. Operations that wait (a hub order
// number, the fiscal device) never raise: they answer once through `done`, at once or later, and
// keep working on their check while they wait. The session must outlive the replies it waits for.
#include "catalog/catalog.h"
#include "domain/cash_qr_scan.h"
#include "domain/cashier_records.h"
#include "domain/check_emitter.h"
#include "domain/check_writer.h"
#include "domain/fiscal_device.h"
#include "domain/line_discounts.h"
#include "domain/payable_portion.h"
#include "domain/payment_flow.h"
#include "domain/receipts_refunds.h"
#include "domain/tsm_order.h"
#include "domain/vouchers_loyalty.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::domain {

struct PaymentMethodIds {
  std::string cash = "cash";
  std::string card = "card";
  std::string mealCard = "mealCard";
  std::optional<std::string> bankTransfer;
  std::optional<std::string> onAccount;
};

// CASH to cash, MEAL_CARD to mealCard, BANK_TRANSFER and ON_ACCOUNT to their own method when one
// is configured, every other type (and those without their own) to card. Payments and the
// recovery of payments in flight both book by it.
std::string paymentMethodFor(const PaymentMethodIds& methods, PaymentType type);

using CatalogSource = std::function<std::shared_ptr<const Catalog>()>;
using CatalogOfVersion = std::function<std::shared_ptr<const Catalog>(std::int64_t version)>;
using CheckLookup = std::function<std::optional<Check>(const std::string& checkId)>;
// The hub's order number for a business date, or nothing; may answer at once or later.
using OrderNumberSource = std::function<void(const std::string& businessDate, std::function<void(std::optional<std::int64_t>)>)>;

// The device's identity, device sequence and clock stamps live in the event factory the runtime
// owns and hands to every session of the device.
struct CashierSessionConfig {
  std::string storeId;
  std::optional<std::string> userId;
  Channel channel = Channel::POS;
  EventSink outbox;
  std::string qrKey; // raw bytes
  CatalogSource catalog;
  CatalogOfVersion catalogFor;
  CheckLookup lookupCheck;
  CheckLookup lookupRebuilt; // by a cash slip's check identifier: a check rebuilt from it, not voided
  FiscalDevice* fiscal = nullptr;
  std::string fiscalDeviceId;
  std::function<std::vector<FiscalDepartment>()> departments;
  PaymentMethodIds paymentMethodIds;
  PaymentLog paymentLog;
  std::function<std::string()> businessDate;
  OrderNumberSource orderNumber; // empty: local numbers only
  NumberRange numberRange{920, 939};
  const Clock* now = nullptr; // empty: the system clock
  IdSource ids;               // empty: fresh version-7 identifiers
  // The device's wait for the disk: a payment calls the fiscal device only once its intent is
  // stored (PaymentRequest::afterWrites). Empty: at once.
  std::function<void(std::function<void(const std::string& error)>)> afterWrites;
};

struct OpenCheckRequest {
  ServiceType serviceType = ServiceType::TAKEAWAY;
  std::optional<std::string> tableId;
  std::optional<std::string> pickupName;
};

struct DiscountRequest {
  std::optional<std::string> lineId;
  bool comp = false;
  std::optional<std::int64_t> percentBp;
  std::optional<std::int64_t> amountMinor;
};

struct TenderRequest {
  PaymentType paymentType = PaymentType::CASH;
  std::int64_t amountMinor = 0;
  std::optional<std::int64_t> tenderedMinor;
  std::optional<std::string> provider;
  std::optional<std::string> accountId;
};

struct RefundArgs {
  std::string refundedPaymentId;
  std::vector<std::string> lineIds;
  std::optional<std::string> approvedByUserId;
  bool inCash = false;
};

struct ResolvedCode {
  const Product* product = nullptr;
  std::optional<std::int64_t> labelAmountMinor; // a price label
  std::optional<std::int64_t> quantityMilli;    // a weight or count label
};

class CashierSession {
public:
  CashierSession(CashierSessionConfig config, events::EventFactory& factory);

  const Check* current() const { return current_ ? &*current_ : nullptr; }
  const std::optional<std::string>& userId() const { return userId_; }
  void setUser(std::optional<std::string> userId) { userId_ = std::move(userId); }
  // The current check as the store order now holds it, once that holds every event this device
  // made on it: what other devices did (a ticket made ready, a check merged in) shows at once.
  void follow(const Check& stored);
  const std::vector<IssuedVoucher>& lastIssuedVouchers() const { return lastIssuedVouchers_; }
  // loyalty.point_value_minor of the check's catalogue (at least 1).
  std::int64_t pointValueMinor() const;

  // Opening. The check becomes current once its number is known.
  void openCheck(OpenCheckRequest request, Done done);
  // Opens DINE_IN on the pending table (then sets the pending note), else TAKEAWAY, when there is
  // no current check.
  void ensureCheck(Done done);
  void openPickup(const SessionCustomer& customer, std::optional<std::string> pickupAt, Done done);

  // Lines.
  void addItem(const OrderItemInput& item);
  std::optional<std::int64_t> previewTotal(const OrderItemInput& item) const;
  std::optional<ResolvedCode> resolveCode(std::string_view text) const;
  // The edited copy goes to the end of the check under new identifiers; answers its identifier.
  std::string updateUnsentLine(const std::string& lineId, std::optional<std::int64_t> quantity, std::optional<std::string> note);
  void voidLine(const std::string& lineId, const std::string& reasonCode, const std::optional<std::string>& approvedByUserId);
  std::string splitLine(const std::string& lineId, std::int64_t quantityMilli = 1000);
  bool lineSent(const std::string& lineId) const;
  void sendToKitchen();
  void sendKitchenNote(std::string_view text);
  void setTableNote(std::string_view text);

  // Adjustments (cashier_adjustments.cpp).
  std::int64_t discountAmount(const DiscountRequest& request) const;
  // The discount with the manual ones already on its target, over the target's undiscounted base:
  // what a person's discount limit is weighed against.
  DiscountWeight discountWeight(const DiscountRequest& request) const;
  void applyDiscount(const DiscountRequest& request, const std::string& reasonCode, const std::optional<std::string>& approvedByUserId);
  std::int64_t applyCampaigns();
  void redeemPoints(std::int64_t points, double balance);
  void redeemVoucher(const Voucher& voucher);

  // Customer and details.
  void attachCustomer(const SessionCustomer& customer, const std::optional<std::string>& addressId, bool withBilling = true);
  void attachAccount(const CustomerAccount& account);
  void setPickupTime(std::optional<std::string> pickupAt);
  Check park(std::optional<std::string> label);
  void recall(const Check& parked);
  void voidCheck(const std::string& reasonCode, const std::optional<std::string>& approvedByUserId);
  void release();
  bool dropIfEmpty();

  // Tables.
  void beginTable(std::string tableId);
  std::optional<std::string> tableWaiting() const;
  std::optional<std::string> tableNote() const;
  void resume(const Check& check);
  SessionResult transferTable(const std::string& checkId, const std::string& tableId, std::span<const Check> allChecks);
  SessionResult mergeChecks(const std::string& sourceCheckId, const std::string& targetCheckId);
  // Table service, on a check that need not be current: a ready table or stand order served
  // (FULFILLMENT_COMPLETED), and a served order's table stand taken back (TABLE_TENT_RETURNED).
  SessionResult markServed(const std::string& checkId);
  SessionResult markStandReturned(const std::string& checkId);

  // Payments of the current check (cashier_payments.cpp).
  void pay(std::vector<TenderRequest> tenders, std::optional<std::vector<std::string>> lineIds, PayDone done);
  void payCash(std::int64_t tenderedMinor, PayDone done);
  void payCard(PaymentType type, PayDone done);
  std::vector<CheckPayment> openPayments() const;
  void settlePayments(std::function<void(SettleResult)> done);
  void dropOpenPayments();

  // Checks named by identifier (cashier_delivery.cpp, cashier_payments.cpp).
  void assignCourier(const std::string& checkId, const CourierChoice& courier);
  void departWithDevice(const std::string& checkId);
  void dispatch(const std::string& checkId, std::optional<PaymentType> paymentType, PayDone done);
  void markReady(const std::string& checkId);
  void recallReady(const std::string& checkId);
  void completeOrder(const std::string& checkId);
  void markDelivered(const std::string& checkId);
  std::int64_t settleCourier(std::span<const std::string> checkIds);
  void handOverDelivery(const std::string& checkId, std::optional<PaymentType> paymentType, PayDone done);
  bool markDeliveryHandedOver(const std::string& checkId);
  void refund(const std::string& checkId, RefundArgs args, std::function<void(RefundOutcome)> done);
  PayResult applyDevicePayment(const std::string& checkId, const boost::json::value& deviceResult, const boost::json::array& acquirers);
  TsmOrderResult tsmOrder(const std::string& checkId, std::string_view name) const;
  WaitingResult openWaiting(const std::string& checkId, std::shared_ptr<const Catalog> fallback);
  ScanResult scan(std::string_view text);

  // The fiscal device.
  void fiscalSnapshot(std::function<void(FiscalSnapshot)> done);
  // Nothing when the device cannot collect for accounts; else the device's answer or failure.
  void collectOnDevice(boost::json::object request, std::function<void(std::optional<DeviceResult<boost::json::value>>)> done);

private:
  TimePoint now() const;
  std::string newId() const;
  Check& requireCurrent();
  const Check& requireCurrent() const;
  const Catalog& requireCatalog() const;
  std::shared_ptr<const Catalog> catalogOf(const Check& check) const;
  LineContext lineContext(const Catalog& catalog, Channel channel, ServiceType serviceType) const;
  MethodLookup methodLookup() const;

  // Emits on the current check and answers it as it is now.
  const Check& emit(const std::string& type, boost::json::object payload);
  // Emits on a check that need not be current; the current check follows when it is that one.
  Check emitOn(const Check& check, const std::string& type, boost::json::object payload);
  // A writer that works on the current check while it is this one, and on its own copy once the
  // session has moved on, so a flow that waits keeps its check.
  CheckWriter writerFor(const Check& check);
  std::optional<Check> findCheck(const std::string& checkId) const;
  void forget(const std::string& checkId);

  // Runs an action with the check current; afterwards the check set aside comes back (or none,
  // when the target was the current check), whether the action succeeded or failed.
  template <class F> auto onCheck(const std::string& checkId, F&& action) -> decltype(action());
  // The same for an action that answers later: the set-aside check comes back before `done` runs.
  template <class Result>
  void onCheckLater(const std::string& checkId, std::function<void(std::function<void(Result)>)> action,
                    std::function<void(Result)> done, Result notFound);

  std::int64_t discountRoom(const std::optional<std::string>& lineId) const;
  std::vector<PlannedEvent> plannedCampaigns() const;
  void rewardGuest(const CheckWriter& writer, const Catalog* catalog);
  std::int64_t finish(const CheckWriter& writer, const Catalog* catalog);
  // Closes a check that nothing is due on; a failure leaves it open and is told in the result.
  void closeAfterPayment(const CheckWriter& writer, const Catalog* catalog, PayResult& result);
  PaymentRequest paymentRequest(const Check& check) const;
  // Takes what is due through the device (cash, else meal card), or, when nothing is due, issues
  // the receipt of payments captured without one.
  void collectDue(const CheckWriter& writer, PaymentType paymentType, std::vector<std::string> footerLines,
                  std::function<void(PaymentOutcome)> done);

  CashierSessionConfig config_;
  CheckEmitter emitter_;
  std::optional<Check> current_;
  std::optional<std::string> pendingTable_;
  std::optional<std::string> pendingNote_;
  std::shared_ptr<const Catalog> catalog_;
  std::int64_t localNumber_ = 0; // in memory only: each device type numbers in its own range
  std::vector<IssuedVoucher> lastIssuedVouchers_;
  std::optional<std::string> userId_;
};

} // namespace kuvel::domain
