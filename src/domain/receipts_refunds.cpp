/*
 * Prints fiscal receipts for captured charges that have none, works out how much of each charge
 * can still be refunded and what a set of lines is worth, and sends refunds to the fiscal device.
 * Both device flows read the check through the writer and call the device asynchronously. They
 * emit events only after the device has approved. receiptForCapturedPayments falls back to the
 * device's last transaction when the sale call fails. refundPayment builds on refundableCharges
 * and refundValueOfLines and refuses any amount above what the charge has left.
 */
#include "domain/receipts_refunds.h"

#include "base/domain_error.h"
#include "base/instant.h"
#include "base/money_text.h"

#include <memory>
#include <unordered_set>

namespace kuvel::domain {
namespace {

constexpr const char* kReceiptRetry = "Fiş kesilemedi; cihazı kontrol edip tekrar deneyin.";

// DISCOUNT and COMP come out positive and every other adjustment type negative, because callers
// subtract the result from line totals. A 500 discount lowers the total by 500; a 300 surcharge
// becomes -300 and raises it.
std::int64_t signedAmount(const CheckAdjustment& a) {
  return a.adjustmentType == AdjustmentType::DISCOUNT || a.adjustmentType == AdjustmentType::COMP ? a.amountMinor : -a.amountMinor;
}

} // namespace

void receiptForCapturedPayments(const CheckWriter& writer, ReceiptRequest request, PaymentDone done) {
  const Check& check = writer.current();
  std::vector<std::string> ids;
  std::vector<FiscalTender> tenders;
  std::int64_t sum = 0;
  // Every captured charge without a receipt goes onto one receipt. The first of them also serves
  // as the device transaction id.
  for (const auto& p : check.payments)
    if (p.direction == PaymentDirection::CHARGE && p.status == PaymentStatus::CAPTURED && !p.receiptId) {
      ids.push_back(p.id);
      sum += p.amountMinor;
      std::optional<std::string> provider;
      if (p.paymentType == PaymentType::PLATFORM_PREPAID && check.externalOrder) provider = check.externalOrder->platform;
      tenders.push_back(FiscalTender{p.paymentType, provider, p.amountMinor});
    }
  // With nothing pending the device is never called.
  if (ids.empty()) return done(PaymentOutcome::refused("DEVICE_ERROR", "Fişi kesilecek ödeme yok"));

  // Captures copies rather than references, because it is used inside device callbacks that run
  // after this function has returned.
  auto entry = [request, checkId = check.id, first = ids.front(), type = tenders.front().paymentType, sum](const char* event,
                                                                                                         const char* level) {
    PaymentLogEntry e;
    e.checkId = checkId;
    e.paymentId = first;
    e.fiscalDeviceId = request.fiscalDeviceId;
    e.paymentType = type;
    e.amountMinor = sum;
    e.occurredAt = formatInstant(request.clock ? request.clock->now() : std::chrono::system_clock::now());
    e.level = level;
    e.event = event;
    return e;
  };
  auto issue = [writer, request, ids, sum, done, entry](const FiscalSaleResult& result, std::int64_t expected) {
    try {
      // When the device reports no total, the sum of our tenders is assumed, and the comparison
      // below then checks that sum against the line-based total.
      const std::int64_t deviceTotal = result.totalMinor.value_or(sum);
      // The receipt exists on the device either way; recording it keeps a retry from printing another.
      emit(writer, receiptIssued(request.ids, request.fiscalDeviceId, result, deviceTotal, ids, std::nullopt));
      // The expected total comes from the sale lines and the check discount, not from the tender
      // sum. A mismatch is reported as UNKNOWN, with the receipt already recorded.
      if (deviceTotal != expected) {
        auto e = entry("TOTAL_MISMATCH", "ERROR");
        e.receiptNo = result.receiptNo;
        e.expectedTotalMinor = expected;
        e.deviceTotalMinor = result.totalMinor;
        writePaymentLog(request.log, e);
        return done(PaymentOutcome::refused("UNKNOWN", "ÖKC toplamı uyuşmadı; görevli kontrol edecek."));
      }
      auto e = entry("SALE_APPROVED", "INFO");
      e.receiptNo = result.receiptNo;
      writePaymentLog(request.log, e);
      PaymentOutcome ok;
      ok.ok = true;
      ok.paymentId = ids.front();
      ok.paymentIds = ids;
      done(ok);
    } catch (const DomainError& error) {
      done(PaymentOutcome::refused("UNKNOWN", error.what()));
    }
  };

  // Capabilities supply the maximum line-name length and the tax rounding mode that the sale lines
  // and expected total depend on. Any failure here ends as DEVICE_ERROR before a sale is
  // attempted.
  request.fiscal->getCapabilities([=](DeviceResult<FiscalCapabilities> caps) mutable {
    FiscalSaleRequest sale;
    try {
      // A device failure is rethrown as a plain exception so it reaches the catch that answers
      // with the unreachable-device message.
      if (auto* failed = std::get_if<DeviceFailure>(&caps)) throw std::runtime_error(failed->message);
      const auto& c = std::get<FiscalCapabilities>(caps);
      // The lines are read from the check as it stands when capabilities arrive, not when the
      // request was made.
      std::vector<const CheckLine*> lines = activeLines(writer.current());
      sale.lines = mapDepartments(saleLines(lines, c.maxLineNameLength), request.departments);
      sale.discountMinor = writer.current().totals.adjustmentMinor;
      sale.expectedTotalMinor = saleTotals(sale.lines, sale.discountMinor, c.taxRoundingMode).totalMinor;
    } catch (const DomainError& e) {
      return done(PaymentOutcome::refused("DEVICE_ERROR", e.what()));
    } catch (const std::exception&) {
      return done(PaymentOutcome::refused("DEVICE_ERROR", kFiscalDeviceUnreachable));
    }
    // The first payment id is the transaction id that the recovery path below compares against the
    // device's last transaction.
    sale.transactionId = ids.front();
    sale.payments = tenders;
    sale.headerLine = request.headerLine;
    sale.footerLines = request.footerLines;
    writePaymentLog(request.log, entry("SALE_STARTED", "INFO"));
    const std::int64_t expected = sale.expectedTotalMinor;
    request.fiscal->sale(sale, [=](DeviceResult<FiscalSaleResult> answer) {
      if (auto* result = std::get_if<FiscalSaleResult>(&answer)) {
        if (result->approved()) return issue(*result, expected);
        auto e = entry("SALE_DECLINED", "WARN");
        e.outcome = result->outcome;
        e.message = result->message;
        writePaymentLog(request.log, e);
        return done(PaymentOutcome::refused("DECLINED", result->message.value_or("Fiş kesilemedi")));
      }
      auto e = entry("DEVICE_ERROR", "ERROR");
      e.message = std::get<DeviceFailure>(answer).message;
      writePaymentLog(request.log, e);
      // After a failed sale call, the device's last transaction decides the result. If it matches
      // our id, is approved and carries a result, it is booked as a normal approval. A failed
      // query or an UNKNOWN state gives UNKNOWN. Anything else gives DEVICE_ERROR with the retry
      // message.
      request.fiscal->queryLastTransaction([=](DeviceResult<LastTransaction> lastAnswer) {
        const auto* last = std::get_if<LastTransaction>(&lastAnswer);
        if (last && last->transactionId == ids.front() && last->state == kApproved && last->result) return issue(*last->result, expected);
        const bool unknown = !last || last->state == "UNKNOWN";
        done(PaymentOutcome::refused(unknown ? "UNKNOWN" : "DEVICE_ERROR", kReceiptRetry));
      });
    });
  });
}

// Remaining amount is the charge less its captured refunds. A 10000 charge with refunds of 3000
// and 2000 leaves 5000, and a fully refunded charge is left out. The payment pointers point into
// check.payments and are valid only while that check is unchanged.
std::vector<RefundableCharge> refundableCharges(const Check& check) {
  std::vector<RefundableCharge> out;
  for (const auto& p : check.payments) {
    if (p.direction != PaymentDirection::CHARGE || p.status != PaymentStatus::CAPTURED) continue;
    std::int64_t refunded = 0;
    for (const auto& r : check.payments)
      if (r.direction == PaymentDirection::REFUND && r.status == PaymentStatus::CAPTURED && r.refundedPaymentId == p.id)
        refunded += r.amountMinor;
    // receiptNo and transactionId stay empty when no receipt lists the payment. Otherwise they
    // come from the first receipt that lists it, with that receipt's first payment id as the
    // transaction.
    RefundableCharge entry{&p, p.amountMinor - refunded, "", ""};
    for (const auto& receipt : check.receipts)
      if (std::find(receipt.paymentIds.begin(), receipt.paymentIds.end(), p.id) != receipt.paymentIds.end()) {
        entry.receiptNo = receipt.receiptNo;
        entry.transactionId = receipt.paymentIds.front();
        break;
      }
    if (entry.refundableMinor > 0) out.push_back(std::move(entry));
  }
  return out;
}

std::int64_t refundValueOfLines(const Check& check, std::span<const std::string> lineIds) {
  std::vector<std::string> allRoots;
  for (const auto* line : activeLines(check))
    if (!line->parentLineId) allRoots.push_back(line->id);
  const std::unordered_set<std::string> selected(lineIds.begin(), lineIds.end());
  std::int64_t selectedLineAdjustments = 0, allLineAdjustments = 0, orderAdjustments = 0;
  for (const auto& a : check.adjustments) {
    if (!a.lineId) orderAdjustments += signedAmount(a);
    else {
      allLineAdjustments += signedAmount(a);
      if (selected.contains(*a.lineId)) selectedLineAdjustments += signedAmount(a);
    }
  }
  // r is the selected lines with their descendants less the selected lines' own adjustments. t is
  // the same figure over every active root line.
  const std::int64_t r = linesTotalMinor(linesWithDescendants(check, lineIds)) - selectedLineAdjustments;
  const std::int64_t t = linesTotalMinor(linesWithDescendants(check, allRoots)) - allLineAdjustments;
  if (t <= 0 || orderAdjustments == 0) return r;
  // Order-level adjustments are shared in proportion r/t, computed in 128 bits so the product
  // cannot overflow. Selected 4000 of a 10000 check with a 1000 order discount: 4000 -
  // round(1000*4000/10000) = 3600.
  return r - checkSafe(roundDivWide(Int128(orderAdjustments) * r, t));
}

void refundPayment(const CheckWriter& writer, RefundRequest request, std::function<void(RefundOutcome)> done) {
  auto refusal = [&done](std::string message) {
    RefundOutcome o;
    o.message = std::move(message);
    done(o);
  };
  const Check& check = writer.current();
  std::optional<RefundableCharge> charge;
  for (auto& c : refundableCharges(check))
    if (c.payment->id == request.refundedPaymentId) charge = c;
  if (!charge) return refusal("Bu ödemeden iade edilecek tutar kalmadı.");
  if (request.lineIds.empty()) return refusal("İade edilecek ürünleri seçin.");
  // Refunding the same line twice from one charge is refused, even when money remains on the
  // charge.
  if (alreadyRefunded(check, charge->payment->id, request.lineIds))
    return refusal("Seçilen ürünlerden biri bu ödemeden zaten iade edildi.");

  const auto lines = linesWithDescendants(check, request.lineIds);
  // value is the full price of the lines. The gap to the refunded amount is sent as one discount,
  // so 4000 worth of lines refunded at 3600 prints with a discount of 400.
  const std::int64_t value = linesTotalMinor(lines);
  const std::int64_t amount = refundValueOfLines(check, request.lineIds);
  if (amount <= 0) return refusal("Seçilen ürünlerin tutarı yok.");
  if (amount > charge->refundableMinor)
    return refusal("Seçilen ürünler (" + formatAmountPlain(amount) + " ₺) bu ödemeden iade edilebilecek tutarı (" +
                   formatAmountPlain(charge->refundableMinor) + " ₺) aşıyor; adisyonda indirim olabilir.");
  std::vector<SaleLine> rows;
  try {
    rows = mapDepartments(saleLines(lines, request.maxNameLength), request.departments);
  } catch (const DomainError& e) {
    // A missing department mapping gets a pointer to the settings screen; other rule errors pass
    // through as they are.
    if (e.code() == "DEPARTMENT_MISSING") return refusal("Yazarkasa kısım eşlemesi eksik (Ayarlar → Yazarkasa → Kısımlar).");
    return refusal(e.what());
  }

  const CheckPayment original = *charge->payment;
  // The refund is always of type CASH when a cash method is given, but the payment type and method
  // are written into the event only when the original charge was not cash.
  const bool toCash = request.inCashMethodId && original.paymentType != PaymentType::CASH;
  const PaymentType type = request.inCashMethodId ? PaymentType::CASH : original.paymentType;
  FiscalRefundRequest refund;
  // The new id is both the device transaction id and the payment id of the refund.
  refund.transactionId = nextId(request.ids);
  refund.originalReceiptNo = charge->receiptNo;
  if (!charge->transactionId.empty()) refund.originalTransactionId = charge->transactionId;
  refund.lines = std::move(rows);
  refund.discountMinor = value - amount;
  refund.payments = {FiscalTender{type, std::nullopt, amount}};
  const std::string refundId = refund.transactionId;

  // A device failure or a refusal emits nothing. An approved refund emits REFUND_ISSUED and then
  // the receipt; if either emit fails, the cashier gets the error text even though the device has
  // printed.
  request.fiscal->refund(std::move(refund), [=](DeviceResult<FiscalSaleResult> answer) {
    RefundOutcome o;
    if (auto* failed = std::get_if<DeviceFailure>(&answer)) {
      o.message = "Yazarkasa iade belgesini kesemedi: " + failed->message;
      return done(o);
    }
    const auto& result = std::get<FiscalSaleResult>(answer);
    if (!result.approved()) {
      o.message = result.message.value_or("Yazarkasa iade belgesini kesmedi.");
      return done(o);
    }
    try {
      boost::json::object payload{{"paymentId", refundId}, {"refundedPaymentId", original.id}, {"amountMinor", amount}};
      payload["lineIds"] = boost::json::array(request.lineIds.begin(), request.lineIds.end());
      // An absent approver is stored as an explicit null, not left out.
      payload["approvedByUserId"] = request.approvedByUserId ? boost::json::value(*request.approvedByUserId) : nullptr;
      if (toCash) {
        payload["paymentType"] = "CASH";
        payload["paymentMethodId"] = *request.inCashMethodId;
      }
      writer.emit("REFUND_ISSUED", std::move(payload));
      emit(writer, receiptIssued(request.ids, request.fiscalDeviceId, result, amount, {refundId}, std::nullopt));
    } catch (const DomainError& e) {
      o.message = e.what();
      return done(o);
    }
    o.ok = true;
    o.paymentId = refundId;
    o.amountMinor = amount;
    o.paymentType = type;
    o.receiptNo = result.receiptNo.value_or("");
    done(o);
  });
}

} // namespace kuvel::domain
