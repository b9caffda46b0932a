// Payments, receipts, refunds and the end of a check.
#include "domain/check_rules.h"
#include "domain/payload.h"

#include <algorithm>

namespace kuvel::domain::rules {

namespace json = boost::json;
using events::Envelope;

namespace {

CheckPayment& existingPayment(Check& check, const std::string& id) {
  CheckPayment* payment = findPayment(check, id);
  if (!payment) refuse("PAYMENT_NOT_FOUND", "payment " + id + " not found");
  return *payment;
}

// Only a PENDING or UNKNOWN payment can be captured or failed, so a payment marked unknown can
// still be settled either way; a captured or failed one stays as it is.
CheckPayment& paymentToSettle(Check& check, const json::object& p) {
  CheckPayment& payment = existingPayment(check, payload::text(p, "paymentId"));
  if (payment.status != PaymentStatus::PENDING && payment.status != PaymentStatus::UNKNOWN)
    refuse("INVALID_STATE", "payment is " + name(payment.status));
  return payment;
}

// Card details come only when the payload has a card object; each of its fields may be absent on
// its own.
std::optional<CardDetails> cardOf(const json::object& p) {
  if (!payload::find(p, "card")) return std::nullopt;
  const auto& card = payload::record(p, "card");
  return CardDetails{payload::optionalText(card, "brand"), payload::optionalText(card, "maskedPan"),
                     payload::optionalText(card, "authCode"), payload::optionalText(card, "rrn"),
                     payload::optionalText(card, "acquirer")};
}

bool payable(CheckStatus status) { return status == CheckStatus::OPEN || status == CheckStatus::AWAITING_CASH_PAYMENT; }

} // namespace

// Puts an OPEN prepaid check with active lines into AWAITING_CASH_PAYMENT until expiresAt. From
// there paymentCaptured can make it PAID and clear expiresAt, or checkExpired can end it.
void cashPaymentRequested(Check& check, const Envelope&, const json::object& p) {
  if (check.status != CheckStatus::OPEN)
    refuse("INVALID_STATE", "cash payment cannot be requested on a " + name(check.status) + " check");
  if (check.paymentTiming != PaymentTiming::PREPAY) refuse("INVALID_STATE", "cash QR is only for prepaid checks");
  if (activeLines(check).empty()) refuse("NO_LINES", "empty check");
  auto expiresAt = payload::text(p, "expiresAt");
  check.status = CheckStatus::AWAITING_CASH_PAYMENT;
  check.expiresAt = std::move(expiresAt);
}

// Starts a pending charge on an OPEN or awaiting-cash check. The amount may not exceed what is due
// less every charge still PENDING or UNKNOWN, summed in Int128: with 10000 due and 6000 pending,
// 4000 passes and 5000 is refused. Failed charges hold none of the amount.
void paymentStarted(Check& check, const Envelope& e, const json::object& p) {
  if (!payable(check.status)) refuse("INVALID_STATE", "cannot pay a " + name(check.status) + " check");
  const std::string id = payload::text(p, "paymentId");
  if (findPayment(check, id)) refuse("PAYMENT_DUPLICATE", "payment " + id + " exists");
  const auto amount = payload::safeInteger(p, "amountMinor");
  if (!amount || *amount <= 0) refuse("AMOUNT_INVALID", "payment amount must be positive");
  Int128 open = check.totals.dueMinor;
  for (const auto& other : check.payments)
    if (other.direction == PaymentDirection::CHARGE && (other.status == PaymentStatus::PENDING || other.status == PaymentStatus::UNKNOWN))
      open -= other.amountMinor;
  if (*amount > open) refuse("AMOUNT_TOO_LARGE", "payment exceeds amount due");
  const auto tendered = payload::optionalInteger(p, "tenderedMinor");
  // Cash tendered, when given, must cover at least the amount, as 5000 tendered for a 4500
  // payment.
  if (tendered && *tendered < *amount) refuse("TENDERED_TOO_SMALL", "tendered cash is less than amount");

  CheckPayment payment;
  payment.id = id;
  payment.direction = PaymentDirection::CHARGE;
  // A missing transactionId takes the payment id.
  payment.transactionId = payload::optionalText(p, "transactionId").value_or(id);
  payment.receiptLineIds = payload::optionalTexts(p, "lineIds");
  payment.accountId = payload::optionalText(p, "accountId");
  payment.paymentMethodId = payload::text(p, "paymentMethodId");
  payment.paymentType = payload::enumeration<PaymentType>(p, "paymentType");
  payment.amountMinor = *amount;
  payment.tenderedMinor = tendered;
  payment.status = PaymentStatus::PENDING;
  payment.deviceId = e.deviceId;
  payment.fiscalDeviceId = payload::optionalText(p, "fiscalDeviceId");
  payment.startedAt = e.occurredAt;
  check.payments.push_back(std::move(payment));
}

// The status changes before the recompute so the capture counts in the new totals. If the
// recompute fails, the undo restores PENDING or UNKNOWN, and card and completedAt are written only
// after it succeeds. A check that owes nothing afterward (dueMinor 0 or below) becomes PAID, but
// only from OPEN or awaiting cash.
void paymentCaptured(Check& check, const Envelope& e, const json::object& p) {
  CheckPayment& payment = paymentToSettle(check, p);
  auto card = cardOf(p);
  const PaymentStatus was = payment.status;
  payment.status = PaymentStatus::CAPTURED;
  recomputeTotalsOrUndo(check, [&] { payment.status = was; });
  payment.card = std::move(card);
  payment.completedAt = e.occurredAt;
  if (check.totals.dueMinor <= 0 && payable(check.status)) {
    check.status = CheckStatus::PAID;
    check.expiresAt.reset();
  }
}

// Marks the charge FAILED with its reason without recomputing totals. A failed charge no longer
// counts against paymentStarted's open amount, and checkExpired ignores it.
void paymentFailed(Check& check, const Envelope& e, const json::object& p) {
  CheckPayment& payment = paymentToSettle(check, p);
  auto reason = payload::text(p, "reason");
  payment.status = PaymentStatus::FAILED;
  payment.failureReason = std::move(reason);
  payment.completedAt = e.occurredAt;
}

// Only a PENDING payment becomes UNKNOWN. It keeps counting against the open amount and can still
// be captured or failed.
void paymentMarkedUnknown(Check& check, const Envelope&, const json::object& p) {
  CheckPayment& payment = existingPayment(check, payload::text(p, "paymentId"));
  if (payment.status != PaymentStatus::PENDING) refuse("INVALID_STATE", "payment is " + name(payment.status));
  payment.status = PaymentStatus::UNKNOWN;
}

// Records a fiscal receipt for one or more captured payments and stamps each with the receipt id.
// A payment sits on one receipt only, and one listed twice in paymentIds is refused too. Stamps
// are written after every id has passed, so a refusal leaves no payment marked.
void fiscalReceiptIssued(Check& check, const Envelope& e, const json::object& p) {
  const std::string id = payload::text(p, "receiptId");
  if (std::any_of(check.receipts.begin(), check.receipts.end(), [&](const CheckReceipt& r) { return r.id == id; }))
    refuse("RECEIPT_DUPLICATE", "receipt " + id + " exists");
  auto paymentIds = payload::texts(p, "paymentIds");
  if (paymentIds.empty()) refuse("RECEIPT_WITHOUT_PAYMENT", "receipt must reference payments");
  std::vector<CheckPayment*> payments;
  for (const auto& paymentId : paymentIds) {
    CheckPayment& payment = existingPayment(check, paymentId);
    if (payment.status != PaymentStatus::CAPTURED) refuse("PAYMENT_NOT_CAPTURED", "payment " + paymentId + " is " + name(payment.status));
    // A payment named twice is already on this receipt the second time.
    const bool namedBefore = std::find(payments.begin(), payments.end(), &payment) != payments.end();
    if (payment.receiptId || namedBefore)
      refuse("PAYMENT_ALREADY_RECEIPTED", "payment " + paymentId + " already on receipt " + payment.receiptId.value_or(id));
    payments.push_back(&payment);
  }
  CheckReceipt receipt{id, payload::text(p, "fiscalDeviceId"), payload::text(p, "receiptNo"), payload::text(p, "zNo"),
                       payload::optionalText(p, "ekuNo"), payload::optionalText(p, "deviceSerial"),
                       payload::integer(p, "totalMinor"), std::move(paymentIds), e.occurredAt,
                       payload::optionalTexts(p, "lineIds")};
  for (CheckPayment* payment : payments) payment->receiptId = id;
  check.receipts.push_back(std::move(receipt));
}

// Records a refund as a new CAPTURED payment copied from the charge, so it keeps the charge's
// method, type, card and transaction unless overridden below. The amount is capped by what the
// charge has left: a 10000 charge with captured refunds of 3000 and 2000 can refund at most 5000.
void refundIssued(Check& check, const Envelope& e, const json::object& p) {
  const CheckPayment& charge = existingPayment(check, payload::text(p, "refundedPaymentId"));
  if (charge.status != PaymentStatus::CAPTURED || charge.direction != PaymentDirection::CHARGE)
    refuse("INVALID_STATE", "only captured charges can be refunded");
  const std::string id = payload::text(p, "paymentId");
  if (findPayment(check, id)) refuse("PAYMENT_DUPLICATE", "payment " + id + " exists");
  Int128 refundable = charge.amountMinor;
  for (const auto& other : check.payments)
    if (other.direction == PaymentDirection::REFUND && other.status == PaymentStatus::CAPTURED && other.refundedPaymentId == charge.id)
      refundable -= other.amountMinor;
  const auto amount = payload::safeInteger(p, "amountMinor");
  if (!amount || *amount <= 0 || *amount > refundable) refuse("AMOUNT_TOO_LARGE", "refund exceeds refundable amount");
  auto lineIds = payload::optionalTexts(p, "lineIds");
  // With lineIds, a line from the same charge is refused if alreadyRefunded reports it.
  if (lineIds && alreadyRefunded(check, charge.id, *lineIds)) refuse("LINE_REFUNDED", "a line was already refunded from this payment");

  CheckPayment refund = charge;
  refund.id = id;
  refund.direction = PaymentDirection::REFUND;
  refund.amountMinor = *amount;
  refund.tenderedMinor.reset();
  refund.status = PaymentStatus::CAPTURED;
  refund.deviceId = e.deviceId;
  refund.refundedPaymentId = charge.id;
  refund.receiptLineIds = std::move(lineIds);
  refund.receiptId = payload::optionalText(p, "receiptId");
  refund.failureReason.reset();
  refund.startedAt = e.occurredAt;
  refund.completedAt = e.occurredAt;
  // Refunded another way (a card payment paid back in cash): the card no longer applies.
  if (auto type = payload::optionalEnumeration<PaymentType>(p, "paymentType"); type && *type != charge.paymentType) {
    refund.paymentType = *type;
    refund.paymentMethodId = payload::optionalText(p, "paymentMethodId").value_or(charge.paymentMethodId);
    refund.card.reset();
  }
  check.payments.push_back(std::move(refund));
  // The refund is appended before the recompute so it counts; the undo pops it.
  recomputeTotalsOrUndo(check, [&] { check.payments.pop_back(); });
}

// A check closes when PAID, or when OPEN with a zero total and at least one active line, as after
// a full comp. It must also owe nothing and have no payment in flight, and every captured charge
// needs a receipt; refunds need none.
void checkClosed(Check& check, const Envelope& e, const json::object&) {
  const bool closable = check.status == CheckStatus::PAID ||
                        (check.status == CheckStatus::OPEN && check.totals.totalMinor == 0 && !activeLines(check).empty());
  if (!closable) refuse("NOT_PAID", "cannot close a " + name(check.status) + " check");
  if (check.totals.dueMinor > 0) refuse("NOT_PAID", "amount still due");
  requireNothingInFlight(check, "a payment is still pending or unknown");
  if (std::any_of(check.payments.begin(), check.payments.end(), [](const CheckPayment& pay) {
        return pay.direction == PaymentDirection::CHARGE && pay.status == PaymentStatus::CAPTURED && !pay.receiptId;
      }))
    refuse("RECEIPT_MISSING", "every captured payment needs a fiscal receipt");
  check.status = CheckStatus::CLOSED;
  check.closedAt = e.occurredAt;
}

// Voids a check that is not already voided or expired, once no payment is in flight and every
// captured amount has been refunded (paidMinor equal to refundedMinor). Each kitchen ticket not
// READY becomes VOIDED.
void checkVoided(Check& check, const Envelope& e, const json::object& p) {
  requireNotVoidedOrExpired(check);
  requireNothingInFlight(check, "a payment is still pending or unknown");
  if (check.totals.paidMinor != check.totals.refundedMinor) refuse("REFUND_REQUIRED", "refund captured payments before voiding");
  auto reasonCode = payload::text(p, "reasonCode");
  auto approvedBy = payload::optionalText(p, "approvedByUserId");
  check.status = CheckStatus::VOIDED;
  check.closedAt = e.occurredAt;
  check.voidReasonCode = std::move(reasonCode);
  check.voidedByUserId = e.userId;
  check.voidApprovedByUserId = std::move(approvedBy);
  for (auto& ticket : check.tickets)
    if (ticket.status != KitchenTicketStatus::READY) ticket.status = KitchenTicketStatus::VOIDED;
}

// Expires an awaiting-cash check when it has no payments or only failed ones; a pending, unknown
// or captured payment refuses.
void checkExpired(Check& check, const Envelope& e, const json::object&) {
  if (check.status != CheckStatus::AWAITING_CASH_PAYMENT)
    refuse("INVALID_STATE", "only AWAITING_CASH_PAYMENT checks expire, got " + name(check.status));
  if (std::any_of(check.payments.begin(), check.payments.end(), [](const CheckPayment& pay) { return pay.status != PaymentStatus::FAILED; }))
    refuse("PAYMENT_IN_PROGRESS", "a payment exists");
  check.status = CheckStatus::EXPIRED;
  check.closedAt = e.occurredAt;
}

} // namespace kuvel::domain::rules
