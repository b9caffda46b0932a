#pragma once
// Paying through the fiscal device. The intent (PAYMENT_STARTED) is recorded before the device is
// called; its answer becomes captures and a receipt, failures, or payments of unknown outcome; a
// payment left in flight is settled later from the device's last transaction.
#include "base/clock.h"
#include "domain/check_writer.h"
#include "domain/fiscal_device.h"
#include "domain/payable_portion.h"
#include "domain/payment_events.h"
#include "domain/payment_log.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::domain {

struct PaymentOutcome {
  bool ok = false;
  std::string paymentId; // the first of paymentIds
  std::vector<std::string> paymentIds;
  std::optional<std::string> reason; // DEVICE_ERROR, DECLINED or UNKNOWN when not ok
  std::string message;               // Turkish, for the cashier

  static PaymentOutcome refused(std::string reason, std::string message) {
    PaymentOutcome outcome;
    outcome.reason = std::move(reason);
    outcome.message = std::move(message);
    return outcome;
  }
};
using PaymentDone = std::function<void(PaymentOutcome)>;

inline constexpr const char* kFiscalDeviceUnreachable = "POS cihazına ulaşılamadı.";
inline constexpr const char* kTenderInvalid = "Ödeme tutarı sıfırdan büyük olmalı.";

struct Tender {
  PaymentType paymentType = PaymentType::CASH;
  std::string paymentMethodId;
  std::int64_t amountMinor = 0;
  std::optional<std::int64_t> tenderedMinor;
  std::optional<std::string> provider;
  std::optional<std::string> accountId;
};

struct PaymentRequest {
  FiscalDevice* fiscal = nullptr;
  std::string fiscalDeviceId;
  std::vector<FiscalDepartment> departments;
  std::vector<Tender> tenders; // empty: one tender from the fields below
  PaymentType paymentType = PaymentType::CASH;
  std::string paymentMethodId;
  std::optional<std::int64_t> amountMinor; // default: the payable amount
  std::optional<std::string> provider;
  std::optional<std::int64_t> tenderedMinor;
  std::optional<std::vector<std::string>> lineIds;
  std::optional<std::string> headerLine;
  std::vector<std::string> footerLines;
  PaymentLog log;
  MethodLookup methodOf;
  const Clock* clock = nullptr; // empty: the system clock
  IdSource ids;
  // Runs its callback once the events emitted so far are on disk (an error text when they could
  // not be written); the device is called only after PAYMENT_STARTED is stored. Empty: at once.
  std::function<void(std::function<void(const std::string& error)>)> afterWrites;
};

inline constexpr const char* kPaymentNotRecorded = "Ödeme kaydı cihaza yazılamadı; satış yapılmadı. Yöneticinize haber verin.";

// Runs the whole flow; `done` runs once. Rule refusals before the device is called and failures to
// emit come back as DEVICE_ERROR with their message.
void payWithFiscalDevice(const CheckWriter& writer, PaymentRequest request, PaymentDone done);

struct SettleOptions {
  std::optional<std::vector<std::string>> lineIds;
  std::optional<std::string> transactionId;
  MethodLookup methodOf;
  IdSource ids;
};

struct Settlement {
  std::vector<std::string> paymentIds; // the payments now on the receipt
  std::vector<PlannedEvent> events;
  std::optional<std::string> alert; // set when the sale could not be booked as the device reported it
};

// Books an approved sale: our payments captured, or, when the device reports that the guest paid
// with other tenders, ours failed "PAID_DIFFERENTLY_ON_DEVICE" and the device's tenders booked;
// then one receipt.
Settlement settleApprovedSale(std::span<const CheckPayment> ours, const FiscalSaleResult& result, const std::string& fiscalDeviceId,
                              const SettleOptions& options);

struct RecoveryDecision {
  std::vector<PlannedEvent> events;
  std::optional<std::string> alert;
};

// The in-flight payments of one transaction against the device's last transaction.
RecoveryDecision decideRecovery(std::span<const CheckPayment> payments, const LastTransaction& last,
                                const std::string& fiscalDeviceId, const MethodLookup& methodOf, const IdSource& ids = {});

enum class RecoveryResult { NOTHING, RESOLVED, UNKNOWN };
struct Recovery {
  RecoveryResult result = RecoveryResult::NOTHING;
  std::vector<std::string> alerts;
};

void recoverPayments(const CheckWriter& writer, FiscalDevice& device, const std::string& fiscalDeviceId,
                     const MethodLookup& methodOf, std::function<void(Recovery)> done, const IdSource& ids = {});

} // namespace kuvel::domain
