// The cashier session's payments: paying the current check through the fiscal device and closing
// it, payments left in flight, refunds, payments a terminal took, and the device itself.
#include "domain/cashier_internal.h"
#include "domain/device_payments.h"
#include "domain/kitchen_routing.h"
#include "domain/tsm_result.h"

#include <set>

namespace kuvel::domain {
namespace json = boost::json;
namespace {

// Refusal text shared by pay, payCash and payCard when no check is current.
const char* const kNoCheck = "önce bir QR okutun";

// True only for a delivery check whose courier has a departure time and which is not yet
// COMPLETED; applyDevicePayment uses this to leave such a check open after payment instead of
// closing it.
bool departedUnfinished(const Check& c) {
  return c.serviceType == ServiceType::DELIVERY && c.courier && c.courier->departedAt &&
         c.fulfillmentStatus != FulfillmentStatus::COMPLETED;
}

} // namespace

// Builds the device request from the session's config, without tenders or line ids, which pay adds
// afterwards; departments are fetched from the config's provider on each call, and the header
// carries the display number, so display number 42 prints "Sipariş No: 42".
PaymentRequest CashierSession::paymentRequest(const Check& check) const {
  PaymentRequest r;
  r.fiscal = config_.fiscal;
  r.fiscalDeviceId = config_.fiscalDeviceId;
  if (config_.departments) r.departments = config_.departments();
  r.headerLine = "Sipariş No: " + std::to_string(check.displayNumber);
  r.log = config_.paymentLog;
  r.methodOf = methodLookup();
  r.clock = config_.now;
  r.ids = config_.ids;
  r.afterWrites = config_.afterWrites;
  return r;
}

std::int64_t CashierSession::finish(const CheckWriter& writer, const Catalog* catalog) {
  // rewardGuest runs even with a null catalog, before NO_CATALOG is thrown, so a missing catalog
  // stops only the kitchen round and the close.
  rewardGuest(writer, catalog);
  if (!catalog) throw DomainError("NO_CATALOG", "katalog yüklenmedi");
  // A counter sale reaches the kitchen when it is paid, unless it was sent before.
  if (auto round = nextRound(writer.current(), catalog->stationRoutes, catalog->defaultStationId, config_.ids))
    writer.emit("ROUND_SENT", std::move(*round));
  writer.emit("CHECK_CLOSED", json::object{});
  // The display number is read before forget, which drops the check from the session if it is
  // still current.
  const std::int64_t number = writer.current().displayNumber;
  forget(writer.current().id);
  return number;
}

// Turns a failed close into fields of the result instead of an exception, so the payment already
// booked stays reported. `closed` starts false and becomes true only if finish returns. A
// DomainError gives its code and text, and any other std::exception gives a generic text.
void CashierSession::closeAfterPayment(const CheckWriter& writer, const Catalog* catalog, PayResult& result) {
  result.closed = false;
  try {
    finish(writer, catalog);
    result.closed = true;
  } catch (const DomainError& e) {
    result.code = e.code();
    result.message = e.what();
  } catch (const std::exception&) {
    result.message = "Adisyon kapatılamadı.";
  }
}

void CashierSession::pay(std::vector<TenderRequest> tenders, std::optional<std::vector<std::string>> lineIds, PayDone done) {
  // Every refusal below answers at once through `done`, before any event is emitted or the device
  // is called.
  if (!current_) return done(PayResult::refused("NO_CHECK", kNoCheck));
  if (!config_.fiscal) return done(PayResult::refused("DEVICE_ERROR", kFiscalDeviceUnreachable));
  if (tenders.empty()) return done(PayResult::refused("NOTHING_TO_PAY", "ödenecek ürün kalmadı"));
  // Amounts come from the screen: each is checked before any arithmetic and before anything is recorded.
  for (const auto& t : tenders) {
    // Each amount must lie between 1 and maxSafeInteger, and cash handed over must cover its own
    // amount; the first tender that fails ends the checks.
    if (t.amountMinor <= 0 || t.amountMinor > maxSafeInteger) return done(PayResult::refused("TENDER_INVALID", kTenderInvalid));
    if (t.tenderedMinor && (*t.tenderedMinor < t.amountMinor || *t.tenderedMinor > maxSafeInteger))
      return done(PayResult::refused("TENDERED_TOO_SMALL", "alınan nakit tutardan az"));
    if (t.paymentType == PaymentType::ON_ACCOUNT && !t.accountId)
      return done(PayResult::refused("TENDER_INVALID", "Veresiye için önce bir cari seçin."));
  }
  PaymentRequest request = paymentRequest(*current_);
  // Change is summed in Int128, so several tenders near maxSafeInteger cannot overflow before the
  // range check. For example, 5000 handed over for 4250 plus 2000 for 2000 gives 750.
  Int128 change = 0;
  for (const auto& t : tenders) {
    request.tenders.push_back(
        Tender{t.paymentType, paymentMethodFor(config_.paymentMethodIds, t.paymentType), t.amountMinor, t.tenderedMinor, t.provider, t.accountId});
    if (t.tenderedMinor) change += *t.tenderedMinor - t.amountMinor;
  }
  if (change > maxSafeInteger) return done(PayResult::refused("TENDER_INVALID", kTenderInvalid));
  request.lineIds = std::move(lineIds);
  auto writer = writerFor(*current_);
  // The catalog pointer is captured now, so the close in the callback uses the catalog of this
  // check even if the session has moved to another one meanwhile.
  payWithFiscalDevice(writer, std::move(request), [this, writer, catalog = catalog_, change = checkSafe(change), done](PaymentOutcome outcome) {
    PayResult result = PayResult::of(outcome);
    if (outcome.ok) {
      result.changeMinor = change;
      result.displayNumber = writer.current().displayNumber;
      // Money still due (for example when only some lines were paid) keeps the check open; only a
      // zero or negative balance closes it.
      if (writer.current().totals.dueMinor > 0) result.closed = false;
      else closeAfterPayment(writer, catalog.get(), result);
    }
    done(std::move(result));
  });
}

// Cash must cover the whole balance and is paid as one tender of exactly the balance. With 4250
// due and 5000 handed over, the result reports 750 change.
void CashierSession::payCash(std::int64_t tenderedMinor, PayDone done) {
  if (!current_) return done(PayResult::refused("NO_CHECK", kNoCheck));
  const std::int64_t due = current_->totals.dueMinor;
  if (tenderedMinor < due || tenderedMinor > maxSafeInteger) return done(PayResult::refused("TENDERED_TOO_SMALL", "alınan nakit tutardan az"));
  pay({TenderRequest{PaymentType::CASH, due, tenderedMinor, std::nullopt, std::nullopt}}, std::nullopt, std::move(done));
}

void CashierSession::payCard(PaymentType type, PayDone done) {
  if (!current_) return done(PayResult::refused("NO_CHECK", kNoCheck));
  // Any type other than MEAL_CARD is paid as CARD. The whole balance is taken, so a balance of
  // zero is refused by pay as TENDER_INVALID.
  const PaymentType tender = type == PaymentType::MEAL_CARD ? PaymentType::MEAL_CARD : PaymentType::CARD;
  pay({TenderRequest{tender, current_->totals.dueMinor, std::nullopt, std::nullopt, std::nullopt}}, std::nullopt, std::move(done));
}

// Charges on the current check that are PENDING or UNKNOWN, returned as copies; the list is empty
// when no check is current.
std::vector<CheckPayment> CashierSession::openPayments() const {
  std::vector<CheckPayment> open;
  if (current_)
    for (const auto& p : current_->payments)
      if (p.direction == PaymentDirection::CHARGE && (p.status == PaymentStatus::PENDING || p.status == PaymentStatus::UNKNOWN))
        open.push_back(p);
  return open;
}

void CashierSession::settlePayments(std::function<void(SettleResult)> done) {
  // With nothing current, no payment in flight, or no fiscal device, the answer is a default
  // SettleResult, which has state NOTHING and closed false.
  if (!current_ || !paymentInFlight(*current_) || !config_.fiscal) return done(SettleResult{});
  // Payment ids captured before recovery, so that only a charge reaching CAPTURED during this
  // recovery counts as newly paid.
  std::set<std::string> capturedBefore;
  for (const auto& p : current_->payments)
    if (p.status == PaymentStatus::CAPTURED) capturedBefore.insert(p.id);
  auto writer = writerFor(*current_);
  recoverPayments(
      writer, *config_.fiscal, config_.fiscalDeviceId, methodLookup(),
      [this, writer, catalog = catalog_, capturedBefore, done](Recovery recovery) {
        // Any outcome other than RESOLVED is reported as is: NOTHING maps to NOTHING and
        // everything else stays UNKNOWN.
        SettleResult result{SettleState::UNKNOWN, false, recovery.alerts};
        if (recovery.result != RecoveryResult::RESOLVED) {
          if (recovery.result == RecoveryResult::NOTHING) result.state = SettleState::NOTHING;
          return done(std::move(result));
        }
        bool newlyCaptured = false;
        for (const auto& p : writer.current().payments)
          newlyCaptured = newlyCaptured || (p.direction == PaymentDirection::CHARGE && p.status == PaymentStatus::CAPTURED &&
                                            !capturedBefore.contains(p.id));
        // A resolved recovery that captured nothing new means the in-flight payments failed.
        result.state = newlyCaptured ? SettleState::PAID : SettleState::FAILED;
        // The close runs only when something new was captured and nothing is left due; if it
        // fails, its message joins the alerts.
        if (newlyCaptured && writer.current().totals.dueMinor <= 0) {
          PayResult closing;
          closeAfterPayment(writer, catalog.get(), closing);
          result.closed = *closing.closed;
          if (!result.closed) result.alerts.push_back(closing.message);
        }
        done(std::move(result));
      },
      config_.ids);
}

// Iterates over copies taken before any event, so the emits that change the current check do not
// disturb the loop. Each open charge is marked failed with reason NO_RECEIPT_ON_DEVICE.
void CashierSession::dropOpenPayments() {
  for (const auto& p : openPayments()) {
    auto failed = paymentFailed(p.id, "NO_RECEIPT_ON_DEVICE");
    emit(failed.type, std::move(failed.payload));
  }
}

// Works on the given check whether or not it is current: onCheckLater sets it current for the
// action and puts the previous check back when `finished` is called or the action throws. An
// unknown id answers with only a message.
void CashierSession::refund(const std::string& checkId, RefundArgs args, std::function<void(RefundOutcome)> done) {
  RefundOutcome notFound;
  notFound.message = "sipariş bulunamadı";
  onCheckLater<RefundOutcome>(
      checkId,
      [this, args = std::move(args)](std::function<void(RefundOutcome)> finished) {
        if (!config_.fiscal) {
          RefundOutcome unreachable;
          unreachable.message = kFiscalDeviceUnreachable;
          return finished(std::move(unreachable));
        }
        auto writer = writerFor(*current_);
        // Capabilities are asked for first, only to learn the longest line name the device
        // accepts; if that query fails, the refund goes ahead without a limit.
        config_.fiscal->getCapabilities([this, writer, args, finished](DeviceResult<FiscalCapabilities> answer) {
          RefundRequest request;
          request.fiscal = config_.fiscal;
          request.fiscalDeviceId = config_.fiscalDeviceId;
          if (config_.departments) request.departments = config_.departments();
          request.refundedPaymentId = args.refundedPaymentId;
          request.lineIds = args.lineIds;
          request.approvedByUserId = args.approvedByUserId;
          // Setting the cash method id is what makes the refund go out in cash.
          if (args.inCash) request.inCashMethodId = config_.paymentMethodIds.cash;
          if (const auto* caps = std::get_if<FiscalCapabilities>(&answer)) request.maxNameLength = caps->maxLineNameLength;
          request.ids = config_.ids;
          refundPayment(writer, std::move(request), finished);
        });
      },
      std::move(done), std::move(notFound));
}

// Runs synchronously on the given check through onCheck. Both CHECK_NOT_FOUND and any DomainError
// thrown inside become a refusal result instead of escaping.
PayResult CashierSession::applyDevicePayment(const std::string& checkId, const json::value& deviceResult, const json::array& acquirers) {
  try {
    return onCheck(checkId, [&] {
      const Check& check = *current_;
      // A PAID or CLOSED check is refused with kAlreadyPaid, and its display number is returned so
      // callers can show which check it was.
      if (check.status == CheckStatus::PAID || check.status == CheckStatus::CLOSED) {
        PayResult paid = PayResult::refused(kAlreadyPaid, "Bu adisyon zaten ödenmiş.");
        paid.displayNumber = check.displayNumber;
        return paid;
      }
      TsmPayments reported = readTsmPayments(deviceResult, acquirers);
      // What a platform took before was sent to the device as prepaid; the device reports it back
      // as a bank transfer, which is already on the check.
      std::int64_t prepaid = 0;
      for (const auto& p : check.payments)
        if (p.direction == PaymentDirection::CHARGE && p.status == PaymentStatus::CAPTURED && p.paymentType == PaymentType::PLATFORM_PREPAID)
          prepaid += p.amountMinor;
      std::vector<DevicePayment> taken;
      for (auto& p : reported.payments) {
        // Each reported transfer that fits in the remaining prepaid sum is taken as that
        // prepayment and dropped. With 3000 prepaid, transfers of 2000 and then 1500 go as
        // follows: the first is dropped, leaving 1000, and the second is kept because 1500 exceeds
        // 1000.
        if (p.paymentType == PaymentType::BANK_TRANSFER && p.amountMinor <= prepaid) {
          prepaid -= p.amountMinor;
          continue;
        }
        taken.push_back(std::move(p));
      }
      auto writer = writerFor(check);
      const auto catalog = catalog_;
      PayResult result = PayResult::of(
          applyDevicePayments(writer, taken, reported.receipt, config_.fiscalDeviceId, methodLookup(), config_.ids));
      result.displayNumber = writer.current().displayNumber;
      // A failed booking returns before any reward or close.
      if (!result.ok) return result;
      // A delivery already on the road is paid and rewarded but left open, with closed false.
      if (departedUnfinished(writer.current())) {
        rewardGuest(writer, catalog.get());
        result.closed = false;
      } else {
        closeAfterPayment(writer, catalog.get(), result);
      }
      return result;
    });
  } catch (const DomainError& e) {
    return PayResult::refused(e.code(), e.what());
  }
}

// Asks for status, then device info, then capabilities, each inside the previous callback. A
// failed query leaves its field empty and the chain goes on. The shared snapshot outlives the
// calls, and with no device an empty snapshot is returned at once.
void CashierSession::fiscalSnapshot(std::function<void(FiscalSnapshot)> done) {
  FiscalDevice* device = config_.fiscal;
  if (!device) return done(FiscalSnapshot{});
  auto snapshot = std::make_shared<FiscalSnapshot>();
  device->getStatus([device, snapshot, done](DeviceResult<FiscalStatus> status) {
    if (auto* s = std::get_if<FiscalStatus>(&status)) snapshot->status = *s;
    device->deviceInfo([device, snapshot, done](DeviceResult<FiscalDeviceInfo> info) {
      if (auto* i = std::get_if<FiscalDeviceInfo>(&info)) snapshot->info = *i;
      device->getCapabilities([snapshot, done](DeviceResult<FiscalCapabilities> caps) {
        if (auto* c = std::get_if<FiscalCapabilities>(&caps)) snapshot->capabilities = *c;
        done(*snapshot);
      });
    });
  });
}

// Answers nullopt when no collection was tried: there is no device, the capabilities query failed,
// or the device lacks account collection. Otherwise the device's own answer, which may itself be
// an error, is passed through.
void CashierSession::collectOnDevice(json::object request, std::function<void(std::optional<DeviceResult<json::value>>)> done) {
  FiscalDevice* device = config_.fiscal;
  if (!device) return done(std::nullopt);
  device->getCapabilities([device, request = std::move(request), done](DeviceResult<FiscalCapabilities> caps) mutable {
    const auto* c = std::get_if<FiscalCapabilities>(&caps);
    if (!c || !c->accountCollection) return done(std::nullopt);
    device->collectForAccount(std::move(request), [done](DeviceResult<json::value> answer) { done(std::move(answer)); });
  });
}

} // namespace kuvel::domain
