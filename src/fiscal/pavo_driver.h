#pragma once
// `PavoDriver`: the fiscal device port on a Pavo terminal reached through the hub. Sales, refunds
// and account collections remember their order number on disk before the terminal is called, so
// the last transaction can be asked for after a restart or a lost answer. Besides the port: the
// terminal's report list and summaries, sale look-up, and the receipt pictures handed over for
// printing elsewhere.
#include "base/clock.h"
#include "base/key_value_store.h"
#include "domain/fiscal_device.h"
#include "fiscal/pavo_link.h"
#include "fiscal/pavo_refund.h"
#include "fiscal/pavo_reports.h"
#include "fiscal/pavo_results.h"
#include "fiscal/pavo_sale_request.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::fiscal {

enum class PavoPrintOn { DEVICE, APP, BOTH };

// The terminal's receipt as pictures (base64 PNG), for the app to print.
struct PavoDocument {
  std::string transactionId;
  std::string customerPng;
  std::optional<std::string> merchantPng; // only when the app prints the merchant copy too
  int widthMm = 58;
};

struct PavoDriverOptions {
  std::string storageKey = "pavo:lastOrderNo"; // the kiosk's: "kiosk:{deviceId}:pavo:lastOrderNo"
  std::string receiptWidth = "58mm";           // or "80mm"
  bool merchantCopy = true;
  PavoPrintOn printOn = PavoPrintOn::DEVICE;
  bool kiosk = false; // unattended
  std::function<void(const PavoDocument&)> onDocument;
  std::string refererApp = "Rimo";
  std::string refererAppVersion = "0.1.0";
};

struct PavoAccountDocument {
  std::string documentNo;
  std::string date;
};

struct PavoCollection {
  std::string transactionId;
  std::int64_t amountMinor = 0;
  PaymentType paymentType = PaymentType::CASH; // CASH or CARD
  std::vector<PavoAccountDocument> documents;  // the account's debts
};

// Collections above this many minor units ask the terminal to take the customer's details.
inline constexpr std::int64_t kPavoAskCustomerAboveMinor = 750000;

class PavoDriver final : public domain::FiscalDevice {
public:
  // `storage` must be loaded; the remembered order number is read from it now.
  PavoDriver(PavoLink& link, KeyValueStore& storage, const Clock& clock, PavoDriverOptions options = {});

  void getCapabilities(domain::DeviceReply<domain::FiscalCapabilities> reply) override;
  void getStatus(domain::DeviceReply<domain::FiscalStatus> reply) override;
  void deviceInfo(domain::DeviceReply<domain::FiscalDeviceInfo> reply) override;
  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;
  void queryLastTransaction(domain::DeviceReply<domain::LastTransaction> reply) override;
  void refund(domain::FiscalRefundRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;
  void printXReport(domain::DeviceReply<std::monostate> reply) override;
  // The Z is taken once; when its totals cannot be read back it still counts as taken, with an
  // empty number and zero totals (see createZReport for what is known).
  void printZReport(domain::DeviceReply<domain::ZReportResult> reply) override;
  // {transactionId, amountMinor, paymentType "CASH"|"CARD", documents [{documentNo, date}]}
  // answered with the result as JSON ({outcome, transactionId, receiptNo, totalMinor, message, ...}).
  void collectForAccount(boost::json::object request, domain::DeviceReply<boost::json::value> reply) override;

  void collect(PavoCollection collection, domain::DeviceReply<domain::FiscalSaleResult> reply);
  // Takes a Z report, then reads its number and totals back (`readBack` false when that failed).
  void createZReport(domain::DeviceReply<PavoZReport> reply);
  // Reads the newest Z report of the last 30 days again, without taking one.
  void readLastZReport(domain::DeviceReply<PavoZReport> reply);
  // Dates YYYY-MM-DD; `type` "Z" for Z reports only.
  void listReports(const std::string& startDate, const std::string& endDate, const std::optional<std::string>& type,
                   domain::DeviceReply<std::vector<PavoReport>> reply);
  void reportSummary(std::int64_t reportId, domain::DeviceReply<std::optional<PavoReportSummary>> reply);
  // By our order number, or by the terminal's sale number; nothing when the terminal has no such sale.
  void findSale(const std::string& number, bool bySaleNumber, domain::DeviceReply<std::optional<PavoSaleLookup>> reply);

  const std::optional<std::string>& lastOrderNo() const { return lastOrderNo_; }
  const std::optional<std::string>& serial() const { return serial_; }

private:
  PavoSaleContext context() const;
  // Keeps `orderNo` as the last one, on disk, then runs `next`; a failed write stops there.
  void rememberOrderNo(const std::string& orderNo, std::function<void(std::optional<std::string> writeError)> next);
  void handOverImages(const std::string& transactionId, const boost::json::value& data);
  void noteSerial(const boost::json::value& data);
  // The returnable sale from the first look-up that finds it; `failure` when none did and one got no answer.
  void findReturnable(std::vector<boost::json::object> lookups, std::size_t next, std::optional<std::string> failure,
                      std::function<void(std::optional<boost::json::value> sale, std::optional<std::string> failure)> done);
  void cancelSale(PavoReturnPlan plan, domain::FiscalRefundRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply);
  void partialReturn(const PavoReturnPlan& plan, const domain::FiscalRefundRequest& request, domain::DeviceReply<domain::FiscalSaleResult> reply);
  void readZBack(domain::DeviceReply<PavoZReport> reply);

  PavoLink& link_;
  KeyValueStore& storage_;
  const Clock& clock_;
  PavoDriverOptions options_;
  std::optional<std::string> lastOrderNo_;
  std::optional<std::string> serial_;
};

} // namespace kuvel::fiscal
