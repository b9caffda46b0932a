#pragma once
// Fiscal receipts for payments captured without one (paid on a delivery platform, for example),
// and refunds of captured charges through the fiscal device.
#include "domain/payment_flow.h"

namespace kuvel::domain {

struct ReceiptRequest {
  FiscalDevice* fiscal = nullptr;
  std::string fiscalDeviceId;
  std::vector<FiscalDepartment> departments;
  std::optional<std::string> headerLine;
  std::vector<std::string> footerLines;
  PaymentLog log;
  const Clock* clock = nullptr;
  IdSource ids;
};

void receiptForCapturedPayments(const CheckWriter& writer, ReceiptRequest request, PaymentDone done);

struct RefundableCharge {
  const CheckPayment* payment = nullptr;
  std::int64_t refundableMinor = 0;
  std::string receiptNo;
  std::string transactionId;
};

std::vector<RefundableCharge> refundableCharges(const Check& check);

struct RefundRequest {
  FiscalDevice* fiscal = nullptr;
  std::string fiscalDeviceId;
  std::vector<FiscalDepartment> departments;
  std::string refundedPaymentId;
  std::vector<std::string> lineIds;
  std::optional<std::string> approvedByUserId;
  std::optional<std::string> inCashMethodId; // refund in cash with this method
  std::size_t maxNameLength = 20;
  IdSource ids;
};

struct RefundOutcome {
  bool ok = false;
  std::string paymentId;
  std::int64_t amountMinor = 0;
  PaymentType paymentType = PaymentType::CASH;
  std::string receiptNo;
  std::string message; // when not ok
};

// The amount refunded for lines is what the guest paid for them: their value less their line
// discounts and their share of the check's order-level adjustments.
std::int64_t refundValueOfLines(const Check& check, std::span<const std::string> lineIds);

void refundPayment(const CheckWriter& writer, RefundRequest request, std::function<void(RefundOutcome)> done);

} // namespace kuvel::domain
