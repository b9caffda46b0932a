#pragma once
// The fiscal device port: what the payment flows ask of a fiscal cash register with its card
// terminal. Every call answers once through its reply, with the result or a failure (connection
// lost, time-out), on the core thread; a driver may answer at once or later.
#include "base/enums.h"
#include "domain/check.h"
#include "domain/sale_lines.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kuvel::domain {

struct DeviceFailure {
  std::string message;
  bool nothingSent = false; // refused before the device was asked: nothing can have been charged
};

template <class T> using DeviceResult = std::variant<T, DeviceFailure>;
template <class T> using DeviceReply = std::function<void(DeviceResult<T>)>;

struct FiscalCapabilities {
  std::string vendor;
  bool lastTransactionQuery = false;
  std::vector<std::string> mealCardProviders;
  std::size_t maxLineNameLength = 20; // sale row names are cut to it
  std::size_t maxLines = 100;
  bool mixedPayments = false; // several tenders on one receipt
  bool refunds = false;
  bool eDocument = false;
  bool accountCollection = false;
  TaxRoundingMode taxRoundingMode = TaxRoundingMode::PER_RATE_TOTAL;
};

struct FiscalStatus {
  bool connected = false;
  bool paired = false;
  bool paperOk = false;
  bool busy = false;
  std::optional<std::string> message;
};

struct FiscalTender {
  PaymentType paymentType = PaymentType::CASH;
  std::optional<std::string> provider;
  std::int64_t amountMinor = 0;
};

struct FiscalSaleRequest {
  std::string transactionId; // a repeated request with the same identifier must not charge twice
  std::vector<SaleLine> lines; // with departmentNo
  std::int64_t discountMinor = 0;
  std::vector<FiscalTender> payments;
  std::int64_t expectedTotalMinor = 0;
  std::optional<std::string> headerLine;
  std::vector<std::string> footerLines;
  std::optional<boost::json::object> customer; // billing record
};

struct FiscalRefundRequest {
  std::string transactionId;
  std::string originalReceiptNo; // empty when unknown
  std::optional<std::string> originalTransactionId;
  std::vector<SaleLine> lines; // with departmentNo
  std::int64_t discountMinor = 0; // the part of the rows' value the guest did not pay
  std::vector<FiscalTender> payments; // one entry
};

inline constexpr std::string_view kApproved = "APPROVED";

struct FiscalSaleResult {
  std::string outcome; // APPROVED; anything else is a refusal
  std::optional<std::string> transactionId;
  std::optional<std::string> receiptNo;
  std::optional<std::string> zNo;
  std::optional<std::string> ekuNo;
  std::optional<std::string> deviceSerial;
  std::optional<std::int64_t> totalMinor; // what the device charged
  std::optional<CardDetails> card;
  std::optional<std::string> message;
  std::vector<std::pair<PaymentType, std::int64_t>> paidByType; // how the guest actually paid; empty: not reported
  std::optional<boost::json::value> raw; // vendor data, for the log only

  bool approved() const { return outcome == kApproved; }
};

struct LastTransaction {
  std::optional<std::string> transactionId;
  std::string state; // APPROVED, DECLINED, UNKNOWN, NOT_FOUND
  std::optional<FiscalSaleResult> result;
};

struct ZReportResult {
  std::string zNo;
  std::int64_t totalSalesMinor = 0;
  std::int64_t totalTaxMinor = 0;
  std::int64_t receiptCount = 0;
  std::optional<std::string> deviceSerial;
  // The time window the Z closed, when the device knows it (receipts without a Z number are
  // matched to the Z by their time).
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<boost::json::value> raw; // the device's own record of the Z
};

struct FiscalDeviceInfo {
  std::string serial;
  std::string model;
  std::string software;
};

class FiscalDevice {
public:
  virtual ~FiscalDevice() = default;

  virtual void getCapabilities(DeviceReply<FiscalCapabilities> reply) = 0;
  virtual void getStatus(DeviceReply<FiscalStatus> reply) = 0;
  virtual void sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult> reply) = 0;
  virtual void queryLastTransaction(DeviceReply<LastTransaction> reply) = 0;
  virtual void refund(FiscalRefundRequest request, DeviceReply<FiscalSaleResult> reply) = 0;
  virtual void printXReport(DeviceReply<std::monostate> reply) = 0;
  virtual void printZReport(DeviceReply<ZReportResult> reply) = 0;

  // Optional operations; a device without them answers a failure.
  virtual void deviceInfo(DeviceReply<FiscalDeviceInfo> reply) { reply(DeviceFailure{"not supported"}); }
  // Only when the capabilities say accountCollection; request and answer are the device's own.
  virtual void collectForAccount(boost::json::object request, DeviceReply<boost::json::value> reply) {
    (void)request;
    reply(DeviceFailure{"not supported"});
  }
  // The payment.acquirers setting, at start and whenever the catalogue changes.
  virtual void configure(const boost::json::array& acquirers) { (void)acquirers; }
};

// A device that passes every call to another one; wrappers override what they change (sales).
class FiscalDeviceWrapper : public FiscalDevice {
public:
  explicit FiscalDeviceWrapper(FiscalDevice& inner) : inner_(inner) {}

  void getCapabilities(DeviceReply<FiscalCapabilities> reply) override { inner_.getCapabilities(std::move(reply)); }
  void getStatus(DeviceReply<FiscalStatus> reply) override { inner_.getStatus(std::move(reply)); }
  void sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult> reply) override { inner_.sale(std::move(request), std::move(reply)); }
  void queryLastTransaction(DeviceReply<LastTransaction> reply) override { inner_.queryLastTransaction(std::move(reply)); }
  void refund(FiscalRefundRequest request, DeviceReply<FiscalSaleResult> reply) override { inner_.refund(std::move(request), std::move(reply)); }
  void printXReport(DeviceReply<std::monostate> reply) override { inner_.printXReport(std::move(reply)); }
  void printZReport(DeviceReply<ZReportResult> reply) override { inner_.printZReport(std::move(reply)); }
  void deviceInfo(DeviceReply<FiscalDeviceInfo> reply) override { inner_.deviceInfo(std::move(reply)); }
  void collectForAccount(boost::json::object request, DeviceReply<boost::json::value> reply) override {
    inner_.collectForAccount(std::move(request), std::move(reply));
  }
  void configure(const boost::json::array& acquirers) override { inner_.configure(acquirers); }

protected:
  FiscalDevice& inner() { return inner_; }

private:
  FiscalDevice& inner_;
};

} // namespace kuvel::domain
