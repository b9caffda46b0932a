/*
 * Records payments that a device already took as PAYMENT_STARTED and PAYMENT_CAPTURED events on
 * the check, followed by one receipt event when a receipt is given. Every test that can refuse
 * runs before the first emit.
 */
#include "domain/device_payments.h"

#include "base/domain_error.h"
#include "base/money.h"
#include "base/money_text.h"

namespace kuvel::domain {

PaymentOutcome applyDevicePayments(const CheckWriter& writer, std::span<const DevicePayment> payments,
                                   const std::optional<DeviceReceipt>& receipt, const std::string& fiscalDeviceId,
                                   const MethodLookup& methodOf, const IdSource& ids) {
  // Tests run in this order: no payments, a sum unequal to what is due, a non-positive amount, a
  // payment in flight, a missing method. Only the in-flight case throws; the others return a
  // refused outcome.
  if (payments.empty()) return PaymentOutcome::refused("DEVICE_ERROR", "Cihazdan ödeme bilgisi gelmedi.");
  const Check& check = writer.current();
  Int128 sum = 0;
  for (const auto& p : payments) sum += p.amountMinor;
  const std::int64_t due = check.totals.dueMinor;
  if (sum != due) {
    // The sum is shown as ? when it lies outside the safe integer range, rather than being
    // narrowed to int64.
    const std::string paid = sum > maxSafeInteger || sum < -maxSafeInteger ? "?" : formatAmountPlain(static_cast<std::int64_t>(sum));
    return PaymentOutcome::refused("UNKNOWN", "Cihazdaki ödeme (" + paid + " ₺) adisyonun kalanını (" + formatAmountPlain(due) +
                                  " ₺) tutmuyor; görevli kontrol edecek.");
  }
  // This runs after the sum test, so a zero amount can still reach it; example: 1000 due, paid as
  // 1000 and 0, is refused here.
  for (const auto& p : payments)
    if (p.amountMinor <= 0) return PaymentOutcome::refused("UNKNOWN", "Cihazdan gelen ödeme tutarı geçersiz; görevli kontrol edecek.");
  // A payment still in flight takes part of what is due; booking these beside it would stop half-way.
  if (paymentInFlight(check))
    throw DomainError("PAYMENT_IN_PROGRESS", "adisyonda sonucu belli olmayan bir ödeme var; görevli kontrol edecek");

  std::vector<std::string> methods;
  for (const auto& p : payments) {
    auto method = methodOf ? methodOf(p.paymentType) : std::nullopt;
    if (!method)
      return PaymentOutcome::refused("UNKNOWN", "Cihazdaki " + std::string(paymentTypeLabel(p.paymentType)) +
                                    " ödemesi için kasada ödeme yöntemi tanımlı değil; görevli kontrol edecek.");
    methods.push_back(std::move(*method));
  }

  std::vector<std::string> paymentIds;
  // Every identifier is drawn before any emit, so the first one can be given to each
  // StartedPayment when there is more than one payment.
  for (std::size_t i = 0; i < payments.size(); ++i) paymentIds.push_back(nextId(ids));
  const bool several = payments.size() > 1;
  for (std::size_t i = 0; i < payments.size(); ++i) {
    const DevicePayment& p = payments[i];
    StartedPayment started{paymentIds[i], methods[i], p.paymentType, p.amountMinor, fiscalDeviceId, std::nullopt,
                           several ? std::optional(paymentIds.front()) : std::nullopt, std::nullopt, std::nullopt};
    // Payments are started and captured in pairs, one payment after the other.
    emit(writer, paymentStarted(started));
    emit(writer, paymentCaptured(paymentIds[i], p.card));
  }
  if (receipt) {
    FiscalSaleResult numbers;
    numbers.receiptNo = receipt->receiptNo;
    numbers.zNo = receipt->zNo;
    numbers.ekuNo = receipt->ekuNo;
    numbers.deviceSerial = receipt->deviceSerial;
    // The receipt covers the full amount due and lists every payment identifier.
    emit(writer, receiptIssued(ids, fiscalDeviceId, numbers, due, paymentIds, std::nullopt));
  }
  PaymentOutcome ok;
  ok.ok = true;
  // paymentId is the first identifier, the same one passed to every payment when there are
  // several.
  ok.paymentId = paymentIds.front();
  ok.paymentIds = std::move(paymentIds);
  return ok;
}

} // namespace kuvel::domain
