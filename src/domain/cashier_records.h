#pragma once
// What the cashier session takes from screens (customers, accounts, couriers) and the result
// records it answers with: `ok`, or `ok` false with a Turkish `message` and a `code` that callers
// test instead of the text.
#include "base/domain_error.h"
#include "domain/cash_qr.h"
#include "domain/check.h"
#include "domain/fiscal_device.h"
#include "domain/payment_flow.h"
#include "domain/tsm_order.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::domain {

struct CustomerAddress {
  std::string id;
  std::string line;
  std::optional<std::string> district;
  std::optional<std::string> city;
  std::optional<std::string> directions;
};

// A customer as the hub keeps it.
struct SessionCustomer {
  std::string id;
  std::string fullName;
  std::optional<std::string> phone;
  std::vector<CustomerAddress> addresses;
  std::optional<boost::json::object> billing;
};

// A customer account (cari): charges to it are collected later.
struct CustomerAccount {
  std::string id;
  std::string title;
  std::optional<std::string> phone;
  std::optional<boost::json::object> billing;
};

struct CourierChoice {
  std::string userId;
  std::string fullName;
};

struct SessionResult {
  bool ok = true;
  std::string code;    // when not ok
  std::string message; // when not ok, Turkish

  static SessionResult refused(std::string code, std::string message) { return {false, std::move(code), std::move(message)}; }
  static SessionResult of(const DomainError& error) { return refused(error.code(), error.what()); }
};
using Done = std::function<void(SessionResult)>;

// Codes of refusals that callers act on.
inline constexpr const char* kAlreadyPaid = "ALREADY_PAID";               // "Bu adisyon zaten ödenmiş."
inline constexpr const char* kPaymentTypeNeeded = "PAYMENT_TYPE_NEEDED"; // ask cash or meal card, then again
inline constexpr const char* kPaymentTypeQuestion =
    "Kapıda ödemeli sipariş: nakit mi yemek kartı mı? (Banka kartı için yazarkasaya gönderin.)";

struct PayResult {
  bool ok = false;
  std::string paymentId;
  std::vector<std::string> paymentIds;
  std::optional<std::string> reason; // DEVICE_ERROR, DECLINED or UNKNOWN when not ok
  std::string message;
  std::optional<std::string> code; // the refusal's own code, when it has one
  std::optional<bool> closed;
  std::optional<std::int64_t> changeMinor;
  std::optional<std::int64_t> displayNumber;

  static PayResult of(const PaymentOutcome& outcome) {
    return {outcome.ok, outcome.paymentId, outcome.paymentIds, outcome.reason, outcome.message, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt};
  }
  static PayResult refused(std::string code, std::string message) {
    PayResult r;
    r.reason = "DEVICE_ERROR";
    r.code = std::move(code);
    r.message = std::move(message);
    return r;
  }
  // A step after the payment was refused: the payment stays booked (its ids are kept), the
  // result reports the refusal.
  void refusedAfterPayment(const DomainError& e) {
    ok = false;
    reason = "DEVICE_ERROR";
    code = e.code();
    message = e.what();
  }
};
using PayDone = std::function<void(PayResult)>;

enum class SettleState { NOTHING, PAID, FAILED, UNKNOWN };
struct SettleResult {
  SettleState state = SettleState::NOTHING;
  bool closed = false;
  std::vector<std::string> alerts;
};

struct TsmOrderResult {
  std::string checkId;
  TsmOrder order;
};

struct WaitingResult {
  bool ok = false;
  std::string code, message; // when not ok
  std::string mode;          // ORIGINAL
  std::optional<CashQrPayload> payload;
};

struct ScanResult {
  bool ok = false;
  std::string code, message; // when not ok
  std::string mode;          // ORIGINAL or REBUILT
  std::optional<CashQrPayload> payload;
  std::optional<Check> check; // the check now current
};

struct FiscalSnapshot {
  std::optional<FiscalStatus> status;
  std::optional<FiscalDeviceInfo> info;
  std::optional<FiscalCapabilities> capabilities;
};

} // namespace kuvel::domain
