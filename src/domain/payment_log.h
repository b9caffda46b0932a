#pragma once
// The payment log: one entry per step of a fiscal sale, for the device log and the store's view of
// it. Vendor data is scrubbed of anything that looks like a card secret before it is logged.
#include "domain/check.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string>

namespace kuvel::domain {

struct PaymentLogError {
  std::string name;
  std::string message;
};

struct PaymentLogEntry {
  std::string checkId;
  std::string paymentId; // first payment of the sale
  std::string fiscalDeviceId;
  PaymentType paymentType = PaymentType::CASH; // first tender's
  std::int64_t amountMinor = 0;                // sum of the tenders
  std::string occurredAt;
  std::optional<std::int64_t> durationMs; // since the flow began
  std::string level;                      // DEBUG, INFO, WARN, ERROR
  std::string event; // SALE_STARTED, SALE_APPROVED, SALE_DECLINED, TOTAL_MISMATCH, DEVICE_ERROR, RECOVERY
  std::optional<std::string> outcome;
  std::optional<std::string> receiptNo;
  std::optional<CardDetails> card;
  std::optional<boost::json::object> vendor;
  std::optional<std::string> message;
  std::optional<std::int64_t> expectedTotalMinor;
  std::optional<std::int64_t> deviceTotalMinor;
  std::optional<PaymentLogError> error;
};

using PaymentLog = std::function<void(const PaymentLogEntry&)>;

// The Turkish line for an entry ("Ödeme onaylandı: 120.00, fiş 0007").
std::string paymentLogText(const PaymentLogEntry& entry);

// Keys that look like card secrets (pan, track, cvv, cvc, pin, expiry, cardnumber in any case,
// unless also "masked") are dropped; only texts (cut to 200 characters), numbers, booleans and
// nulls stay. Nothing when nothing is left or the data is not a record.
std::optional<boost::json::object> scrubVendorData(const boost::json::value& raw);

// Hands the entry to the log; a failing log never disturbs the payment.
void writePaymentLog(const PaymentLog& log, const PaymentLogEntry& entry) noexcept;

} // namespace kuvel::domain
