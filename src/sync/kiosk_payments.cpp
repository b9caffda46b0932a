// The kiosk session's payments: on the kiosk's fiscal device, at the counter through a cash QR
// token, refunds, and the recovery of payments left in flight.
#include "sync/kiosk_session.h"

#include "base/domain_error.h"
#include "base/instant.h"
#include "base/turkish_text.h"
#include "domain/cash_qr.h"
#include "domain/kitchen_routing.h"

#include <algorithm>

namespace kuvel::sync {
namespace json = boost::json;
using domain::Check;
using domain::PaymentOutcome;
using domain::RecoveryResult;

namespace {

// Upper limit on the characters of the customer name sent with CUSTOMER_ATTACHED.
constexpr std::size_t kCustomerNameLength = 120;

RecoveryResult worse(RecoveryResult a, RecoveryResult b) {
  // Ranks UNKNOWN above RESOLVED above every other result; a tie keeps `a`. Example:
  // worse(RESOLVED, UNKNOWN) is UNKNOWN.
  auto rank = [](RecoveryResult r) { return r == RecoveryResult::UNKNOWN ? 2 : r == RecoveryResult::RESOLVED ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}

} // namespace

std::optional<std::string> KioskSession::methodOf(PaymentType type) const {
  const auto& methods = config_.paymentMethodIds;
  // CASH and MEAL_CARD map to their own method ids and any other type to the card one; an
  // unconfigured method gives none.
  if (type == PaymentType::CASH) return methods.cash;
  if (type == PaymentType::MEAL_CARD) return methods.mealCard;
  return methods.card;
}

void KioskSession::attachBilling(const std::string& checkId) {
  // Nothing to do without billing data, or when the check already carries identical billing.
  if (!billing) return;
  const Check& check = checks_.at(checkId);
  const json::value wanted(*billing);
  const json::value* attached = check.customer ? check.customer->if_contains("billing") : nullptr;
  if (attached && *attached == wanted) return;
  const json::value* known = check.customer ? check.customer->if_contains("customerId") : nullptr;
  // An existing text customerId is reused; otherwise a new id is taken from the configured source.
  const std::string customerId = known && known->is_string() ? std::string(known->as_string()) : domain::nextId(config_.ids);
  const json::value* title = billing->if_contains("title");
  const std::string_view name = title && title->is_string() ? std::string_view(title->as_string()) : std::string_view();
  // The name is the billing title trimmed and cut to 120 characters, or empty without a text
  // title. A DomainError from emitting is left to the caller.
  emit(checkId, "CUSTOMER_ATTACHED",
       json::object{{"customerId", customerId}, {"name", firstCharacters(trimmed(name), kCustomerNameLength)}, {"billing", wanted}});
}

void KioskSession::payByCard(PaymentType type, std::optional<std::string> provider, std::function<void(KioskPayment)> answer) {
  const auto method = methodOf(type);
  if (!method) return answer(KioskPayment{PaymentOutcome::refused("DEVICE_ERROR", "Nakit ödeme bu kioskta tanımlı değil."), "", 0});
  // Only one payment runs at a time; these early refusals come before `paying_` is set, and `done`
  // clears it before answering.
  if (paying_) return answer(KioskPayment{PaymentOutcome::refused("DEVICE_ERROR", "Ödeme sürüyor; lütfen bekleyin."), "", 0});
  paying_ = true;
  auto done = [this, answer = std::move(answer)](KioskPayment paid) {
    paying_ = false;
    answer(std::move(paid));
  };
  // ensureCheck provides the current check; its failure becomes a DEVICE_ERROR refusal.
  ensureCheck([this, type, method, provider, done](std::optional<DomainError> failed) {
    if (failed) return done(KioskPayment{PaymentOutcome::refused("DEVICE_ERROR", failed->what()), "", 0});
    const std::string checkId = *currentId_;
    try {
      attachBilling(checkId);
    } catch (const DomainError& e) {
      return done(KioskPayment{PaymentOutcome::refused("DEVICE_ERROR", e.what()), "", 0});
    }
    const Check& check = checks_.at(checkId);
    domain::PaymentRequest request;
    request.fiscal = &fiscal_;
    request.fiscalDeviceId = config_.fiscalDeviceId;
    request.departments = config_.departments;
    request.paymentType = type;
    request.paymentMethodId = *method;
    request.provider = provider;
    // For cash the tendered amount is exactly the amount due, so no change is computed.
    if (type == PaymentType::CASH) request.tenderedMinor = check.totals.dueMinor;
    request.headerLine = "Sipariş No: " + std::to_string(check.displayNumber);
    request.footerLines = config_.footerLines;
    request.log = config_.paymentLog;
    request.methodOf = [this](PaymentType t) { return methodOf(t); };
    request.clock = config_.clock;
    request.ids = config_.ids;
    domain::payWithFiscalDevice(writerFor(checkId), std::move(request), [this, checkId, done](PaymentOutcome outcome) {
      // A failed payment leaves the check as it is for the guest to retry.
      if (!outcome.ok) return done(KioskPayment{std::move(outcome), "", 0});
      // The display number is read before finishPaid and reset; the session resets only when the
      // paid check is still its current one.
      const std::int64_t displayNumber = checks_.at(checkId).displayNumber;
      finishPaid(checkId);
      paying_ = false;
      if (currentId_ == checkId) reset();
      done(KioskPayment{std::move(outcome), checkId, displayNumber});
    });
  });
}

// The guest has paid: the order goes to the kitchen and the check is closed. A refusal leaves the
// check paid and unsettled, to be finished by the next recovery; the payment stands either way.
bool KioskSession::finishPaid(const std::string& checkId) {
  // Only a PAID check is finished; when nextRound gives nothing to send, only CHECK_CLOSED is
  // emitted.
  if (checks_.at(checkId).status != CheckStatus::PAID) return false;
  try {
    if (auto round = domain::nextRound(checks_.at(checkId), catalog_->stationRoutes, catalog_->defaultStationId, config_.ids))
      emit(checkId, "ROUND_SENT", std::move(*round));
    emit(checkId, "CHECK_CLOSED", {});
  } catch (const DomainError&) {
    return false;
  }
  return true;
}

// A check the guest left while a payment was in flight, whose payments all failed since.
void KioskSession::settleAbandoned(const std::string& checkId) {
  const Check& check = checks_.at(checkId);
  // Any payment not FAILED means money may have moved, so the check is kept; a check with no
  // payments counts as abandoned.
  const bool moneyInvolved = std::any_of(check.payments.begin(), check.payments.end(),
                                         [](const domain::CheckPayment& p) { return p.status != PaymentStatus::FAILED; });
  if (check.status != CheckStatus::OPEN || moneyInvolved) return;
  try {
    // A DomainError while voiding is ignored; the check stays as it was.
    emit(checkId, "CHECK_VOIDED", json::object{{"reasonCode", "CUSTOMER_LEFT"}});
  } catch (const DomainError&) {
  }
}

void KioskSession::requestCashPayment(std::function<void(CashRequest)> done) {
  ensureCheck([this, done](std::optional<DomainError> failed) {
    if (failed) return done(CashRequest{false, failed->code(), failed->what()});
    const std::string checkId = *currentId_;
    const Check& check = checks_.at(checkId);
    CashRequest answer;
    answer.ok = true;
    answer.checkId = checkId;
    answer.displayNumber = check.displayNumber;
    // The token expires cashQrExpiryMinutes after now, e.g. 15 gives a quarter of an hour from the
    // request.
    answer.expiresAt = formatInstant(config_.clock->now() + std::chrono::minutes(config_.cashQrExpiryMinutes));
    answer.totalMinor = check.totals.totalMinor;
    try {
      // The token first: a cart no token can carry leaves the check open for the guest to change.
      const domain::CashQrPayload payload{checkId,           check.storeId, check.displayNumber, check.catalogVersion, check.serviceType,
                                          answer.expiresAt, check.pickupName, cart_.inputs()};
      answer.token = domain::encodeCashQr(payload, *catalog_, config_.qrKey);
      emit(checkId, "CASH_PAYMENT_REQUESTED", json::object{{"expiresAt", answer.expiresAt}});
    } catch (const DomainError& e) {
      return done(CashRequest{false, e.code(), e.what()});
    }
    // On success the session starts afresh; the check stays open until paid at the counter.
    reset();
    done(std::move(answer));
  });
}

void KioskSession::refund(const Check& given, const RefundAsked& asked, std::function<void(domain::RefundOutcome)> done) {
  auto refused = [&](const char* message) {
    domain::RefundOutcome outcome;
    outcome.message = message;
    done(std::move(outcome));
  };
  // Refunds are refused while this kiosk still has an open check of its own.
  if (const Check* open = check(); open && open->status == CheckStatus::OPEN)
    return refused("Kioskta yarım kalmış bir sipariş var; önce karşılama ekranına dönün.");
  if (asked.inCash && !config_.paymentMethodIds.cash) return refused("Bu kioskta nakit ödeme yolu tanımlı değil.");
  const std::string checkId = given.id;
  // The given check is added only when the session does not know it already; a known one keeps the
  // session's copy.
  checks_.try_emplace(checkId, given);
  fiscal_.getCapabilities([this, checkId, asked, done](domain::DeviceResult<domain::FiscalCapabilities> answer) {
    domain::RefundRequest request;
    request.fiscal = &fiscal_;
    request.fiscalDeviceId = config_.fiscalDeviceId;
    request.departments = config_.departments;
    request.refundedPaymentId = asked.refundedPaymentId;
    request.lineIds = asked.lineIds;
    request.approvedByUserId = asked.approvedBy;
    if (asked.inCash) request.inCashMethodId = config_.paymentMethodIds.cash;
    // The name length limit is set only when the device answers with its capabilities; otherwise
    // the request keeps its default.
    if (const auto* caps = std::get_if<domain::FiscalCapabilities>(&answer)) request.maxNameLength = caps->maxLineNameLength;
    request.ids = config_.ids;
    domain::refundPayment(writerFor(checkId), std::move(request), done);
  });
}

void KioskSession::recover(std::function<void(RecoveryResult)> done) {
  std::vector<std::string> checkIds;
  // The current check comes first, then every other unsettled one, without listing the current one
  // twice.
  if (currentId_) checkIds.push_back(*currentId_);
  for (const auto& [checkId, history] : unsettled_)
    if (checkId != currentId_) checkIds.push_back(checkId);
  recoverNext(std::move(checkIds), RecoveryResult::NOTHING, std::move(done));
}

void KioskSession::recoverNext(std::vector<std::string> checkIds, RecoveryResult sofar, std::function<void(RecoveryResult)> done) {
  if (checkIds.empty()) return done(sofar);
  const std::string checkId = checkIds.front();
  checkIds.erase(checkIds.begin());
  // Checks are recovered one at a time; the next starts only in this callback, and each result is
  // folded in with worse().
  domain::recoverPayments(
      writerFor(checkId), fiscal_, config_.fiscalDeviceId, [this](PaymentType t) { return methodOf(t); },
      [this, checkId, checkIds = std::move(checkIds), sofar, done](domain::Recovery recovery) mutable {
        const bool current = currentId_ == checkId;
        // A check that can now be finished is closed; one that cannot is voided only when it is
        // not the current one, which stays for the guest.
        if (finishPaid(checkId)) {
          if (current) reset();
        } else if (!current) {
          settleAbandoned(checkId);
        }
        recoverNext(std::move(checkIds), worse(sofar, recovery.result), std::move(done));
      },
      config_.ids);
}

} // namespace kuvel::sync
