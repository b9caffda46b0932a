/*
 * Declares the payment event builders and PlannedEvent, which holds an event as a type plus a
 * payload so that a whole set can be computed first and emitted later through emit.
 */
#pragma once
// Payloads of the payment events, built one way for every flow that emits them.
#include "domain/check.h"
#include "domain/check_writer.h"
#include "domain/fiscal_device.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::domain {

// An event not yet written: the type name and the payload that CheckWriter::emit receives.
struct PlannedEvent {
  std::string type;
  boost::json::object payload;
};

// Takes the event by value and moves its payload into the writer.
inline void emit(const CheckWriter& writer, PlannedEvent event) { writer.emit(event.type, std::move(event.payload)); }

using IdSource = std::function<std::string()>; // empty: fresh version-7 identifiers
std::string nextId(const IdSource& ids);

// The facts of one tender as PAYMENT_STARTED records them; transactionId groups the tenders of one
// multi-tender sale, and lineIds names the lines of a split check portion.
struct StartedPayment {
  std::string paymentId;
  std::string paymentMethodId;
  PaymentType paymentType = PaymentType::CASH;
  std::int64_t amountMinor = 0;
  std::string fiscalDeviceId;
  std::optional<std::int64_t> tenderedMinor;
  std::optional<std::string> transactionId;
  std::optional<std::vector<std::string>> lineIds;
  std::optional<std::string> accountId;
};

PlannedEvent paymentStarted(const StartedPayment& p);
PlannedEvent paymentCaptured(const std::string& paymentId, const std::optional<CardDetails>& card);
PlannedEvent paymentFailed(const std::string& paymentId, const std::string& reason);
PlannedEvent paymentMarkedUnknown(const std::string& paymentId);

// FISCAL_RECEIPT_ISSUED with a new identifier and the device's numbers.
PlannedEvent receiptIssued(const IdSource& ids, const std::string& fiscalDeviceId, const FiscalSaleResult& result,
                           std::int64_t totalMinor, const std::vector<std::string>& paymentIds,
                           const std::optional<std::vector<std::string>>& lineIds);

boost::json::value cardJson(const CardDetails& card);

} // namespace kuvel::domain
