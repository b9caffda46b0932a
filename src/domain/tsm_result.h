#pragma once
// What a wireless terminal reports for a paid order, read into payments and a receipt.
//
// The result is a JSON record: `payments` (each `type`, `amount` in lira, optional `details` with
// `acquirer` as a text or as a record with `id` and `name`, optional `deviceSerial`), optional
// `receipt` (`no`, `zNo`, `eruNo`) and optional `deviceSerial`.
#include "domain/device_payments.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kuvel::domain {

struct TsmPayments {
  std::vector<DevicePayment> payments;
  std::optional<DeviceReceipt> receipt;
  std::int64_t totalMinor = 0; // sum of the payments
};

// Payments without a known type or with an amount of 0 or less are skipped; an amount beyond what
// money can hold is DomainError AMOUNT_TOO_LARGE. `acquirers` is the payment.acquirers setting.
TsmPayments readTsmPayments(const boost::json::value& result, const boost::json::array& acquirers);

// "Akbank kart 120,50 ₺", "Yemek kartı (MULTINET) 80,00 ₺", "Nakit 10,00 ₺".
std::string describePayment(const DevicePayment& payment);

// An amount in lira as the terminal writes it, in kuruş: the decimal number as written, halves
// away from zero. Nothing when the value is no number; AMOUNT_TOO_LARGE beyond the safe range.
std::optional<std::int64_t> liraToMinor(const boost::json::value& lira);

} // namespace kuvel::domain
