#pragma once
// The Inpos M530 register, wired to a PC on which the hardware bridge runs, as the fiscal device of
// the payment flows. One request at a time per caller; the register itself takes one sale at a time.
#include "domain/fiscal_device.h"
#include "fiscal/inpos_sale_request.h"
#include "fiscal/inpos_transport.h"

#include <memory>

namespace kuvel::fiscal {

class InposDriver final : public domain::FiscalDevice {
public:
  InposDriver(std::shared_ptr<InposTransport> transport, InposOptions options = InposOptions::withDefaults());

  void getCapabilities(domain::DeviceReply<domain::FiscalCapabilities> reply) override;
  void getStatus(domain::DeviceReply<domain::FiscalStatus> reply) override;
  // A rule the register would refuse (DISCOUNT_TOO_LARGE, TOTAL_MISMATCH, PAYMENT_MISMATCH,
  // DEPARTMENT_MISSING, PAYMENT_TYPE_UNSUPPORTED) is thrown as a DomainError before anything is
  // sent once the register's info is known, as it is after getCapabilities; found while the info
  // is still being read, it answers as a failure with the same text.
  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;
  void queryLastTransaction(domain::DeviceReply<domain::LastTransaction> reply) override;
  void refund(domain::FiscalRefundRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;
  void printXReport(domain::DeviceReply<std::monostate> reply) override;
  // The register reports no totals here: zero sums and count.
  void printZReport(domain::DeviceReply<domain::ZReportResult> reply) override;
  void deviceInfo(domain::DeviceReply<domain::FiscalDeviceInfo> reply) override;
  void configure(const boost::json::array& acquirers) override;

private:
  using InfoReply = std::function<void(std::variant<boost::json::value, domain::DeviceFailure>)>;
  // GET /info, kept for capabilities and the serial.
  void readInfo(InfoReply reply);
  void cachedInfo(InfoReply reply);
  std::optional<std::string> serial() const;
  std::size_t nameLength() const;
  // Builds the body (in the caller's stack while the info is known) and posts it.
  void send(std::function<boost::json::object(std::size_t)> build, std::string transactionId,
            domain::DeviceReply<domain::FiscalSaleResult> reply);
  void post(boost::json::object body, std::string transactionId, domain::DeviceReply<domain::FiscalSaleResult> reply);

  std::shared_ptr<InposTransport> transport_;
  InposOptions options_;
  std::optional<boost::json::value> info_;
  // Answers to requests still out reach this driver only while it lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::fiscal
