/*
 * Plays a fiscal device in memory. Each sale takes the next scripted step from a queue, or
 * approves when the queue is empty. It updates the device's counters and last transaction at once,
 * then sends its reply through answer, which either calls the reply or parks it while answers are
 * held. A sale that repeats the transaction id of the last approved sale replays that result
 * without using a step or a receipt number, so a retry after a crash gets the original approval
 * back. Z reports read the running totals since the last Z and then reset them.
 */
#include "domain/simulated_fiscal_device.h"

#include <cstdio>

namespace kuvel::domain {
namespace {

// Zero-pads to at least four digits: 7 gives "0007" and 12345 stays "12345". The 16-byte buffer
// fits any int.
std::string padded(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", n);
  return text;
}

CardDetails sampleCard() { return CardDetails{"VISA", "454360******1234", "123456", "000000000001", std::nullopt}; }

} // namespace

FiscalCapabilities SimulatedFiscalDevice::defaultCapabilities() {
  FiscalCapabilities c;
  c.vendor = "PAVO";
  c.lastTransactionQuery = true;
  c.mealCardProviders = {"PLUXEE", "MULTINET"};
  c.maxLineNameLength = 20;
  c.maxLines = 100;
  c.mixedPayments = true;
  c.refunds = true;
  c.eDocument = true;
  c.taxRoundingMode = TaxRoundingMode::PER_RATE_TOTAL;
  return c;
}

SimulatedFiscalDevice::SimulatedFiscalDevice(std::vector<SimulatedStep> steps, std::optional<FiscalCapabilities> capabilities)
    : steps_(steps.begin(), steps.end()), capabilities_(capabilities.value_or(defaultCapabilities())) {}

void SimulatedFiscalDevice::getCapabilities(DeviceReply<FiscalCapabilities> reply) { reply(capabilities_); }

void SimulatedFiscalDevice::getStatus(DeviceReply<FiscalStatus> reply) { reply(FiscalStatus{true, true, true, false, std::nullopt}); }

// Only sale and refund answers pass through here and can be held; status, capabilities,
// last-transaction queries and reports reply at once.
void SimulatedFiscalDevice::answer(std::function<void()> reply) {
  if (hold_) held_.push_back(std::move(reply));
  else reply();
}

void SimulatedFiscalDevice::deliverHeldAnswers() {
  auto held = std::move(held_);
  // Clearing after the move leaves held_ in a known empty state, so replies queued while the old
  // list runs go to the fresh list.
  held_.clear();
  for (auto& reply : held) reply();
}

void SimulatedFiscalDevice::sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult> reply) {
  // A retry of the last approved transaction replays the stored result and leaves the step queue
  // and the counters untouched.
  if (last_.state == kApproved && last_.transactionId == request.transactionId && last_.result) {
    answer([reply, result = *last_.result] { reply(result); });
    return;
  }
  const SimulatedStep step = steps_.empty() ? SimulatedStep::APPROVE : steps_.front();
  if (!steps_.empty()) steps_.pop_front();
  if (step == SimulatedStep::CRASH_BEFORE_DEVICE) {
    answer([reply] { reply(DeviceFailure{"connection lost before the device received the sale"}); });
    return;
  }
  // Declined sales are recorded as well; a crash before the device is not recorded.
  sales_.push_back(request);
  FiscalSaleResult result;
  result.transactionId = request.transactionId;
  if (step == SimulatedStep::DECLINE) {
    result.outcome = "DECLINED";
    result.message = "Kart reddedildi";
    last_ = {request.transactionId, "DECLINED", result};
    answer([reply, result] { reply(result); });
    return;
  }
  result.outcome = std::string(kApproved);
  // Only approvals take a receipt number; a decline leaves the counter alone.
  result.receiptNo = padded(++receiptCounter_);
  result.zNo = padded(zNumber_);
  result.totalMinor = request.expectedTotalMinor;
  // Any tender that is not cash attaches the sample card details.
  for (const auto& tender : request.payments)
    if (tender.paymentType != PaymentType::CASH) result.card = sampleCard();
  last_ = {request.transactionId, std::string(kApproved), result};
  salesSinceZMinor_ += request.expectedTotalMinor;
  ++receiptsSinceZ_;
  // The approval is already counted and stored in last_, so a retry with the same transaction id
  // replays it through the branch at the top.
  if (step == SimulatedStep::CRASH_AFTER_APPROVE) answer([reply] { reply(DeviceFailure{"connection lost after approval"}); });
  else answer([reply, result] { reply(result); });
}

void SimulatedFiscalDevice::queryLastTransaction(DeviceReply<LastTransaction> reply) { reply(last_); }

void SimulatedFiscalDevice::refund(FiscalRefundRequest request, DeviceReply<FiscalSaleResult> reply) {
  // A refund takes the next receipt number but leaves last_ and the totals since Z unchanged.
  refunds_.push_back(request);
  FiscalSaleResult result;
  result.outcome = std::string(kApproved);
  result.transactionId = request.transactionId;
  result.receiptNo = padded(++receiptCounter_);
  result.zNo = padded(zNumber_);
  std::int64_t total = 0;
  for (const auto& p : request.payments) total += p.amountMinor;
  result.totalMinor = total;
  answer([reply, result] { reply(result); });
}

void SimulatedFiscalDevice::printXReport(DeviceReply<std::monostate> reply) { reply(std::monostate{}); }

void SimulatedFiscalDevice::printZReport(DeviceReply<ZReportResult> reply) {
  // The report carries the current Z number; after it is built, the number advances and the totals
  // since Z start over.
  ZReportResult z{padded(zNumber_), salesSinceZMinor_, 0, receiptsSinceZ_};
  ++zNumber_;
  salesSinceZMinor_ = 0;
  receiptsSinceZ_ = 0;
  reply(z);
}

} // namespace kuvel::domain
