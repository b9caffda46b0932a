#pragma once
// Payments a guest made on a device that works from orders (a wireless fiscal terminal): the device
// took the money and printed the receipt; the check only records them.
#include "domain/check_writer.h"
#include "domain/payment_events.h"
#include "domain/payment_flow.h"

#include <optional>
#include <span>
#include <string>

namespace kuvel::domain {

struct DevicePayment {
  PaymentType paymentType = PaymentType::CASH;
  std::int64_t amountMinor = 0;
  std::optional<std::string> provider; // meal-card firm
  std::optional<CardDetails> card;
  bool operator==(const DevicePayment&) const = default;
};

struct DeviceReceipt {
  std::string receiptNo; // empty when the device gave none
  std::string zNo;
  std::optional<std::string> ekuNo;
  std::optional<std::string> deviceSerial;
  bool operator==(const DeviceReceipt&) const = default;
};

// Books the payments when they pay exactly what is due: for each a PAYMENT_STARTED and a
// PAYMENT_CAPTURED, then the receipt over all of them when one is given. Nothing is emitted when
// they cannot all be booked. A refusal of an emitted event (the check was closed meanwhile)
// propagates as DomainError.
PaymentOutcome applyDevicePayments(const CheckWriter& writer, std::span<const DevicePayment> payments,
                                   const std::optional<DeviceReceipt>& receipt, const std::string& fiscalDeviceId,
                                   const MethodLookup& methodOf, const IdSource& ids = {});

} // namespace kuvel::domain
