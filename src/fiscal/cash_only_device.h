#pragma once
// A stand-in fiscal device for a till with no register configured: it passes everything to the
// device it wraps (the simulated one) but declines any sale with a tender other than cash, since no
// terminal read a card. The cashier is told to take cash or set up the register.
#include "domain/fiscal_device.h"

#include <memory>

namespace kuvel::fiscal {

inline constexpr const char* kNoRegisterForCards =
    "Yazarkasa ayarlı değil; kartla ödeme alınamaz. Nakit alın ya da Ayarlar → Yazarkasa'dan cihazı seçin.";

class CashOnlyDevice final : public domain::FiscalDevice {
public:
  explicit CashOnlyDevice(std::shared_ptr<domain::FiscalDevice> inner) : inner_(std::move(inner)) {}

  void getCapabilities(domain::DeviceReply<domain::FiscalCapabilities> reply) override { inner_->getCapabilities(std::move(reply)); }
  void getStatus(domain::DeviceReply<domain::FiscalStatus> reply) override { inner_->getStatus(std::move(reply)); }
  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;
  void queryLastTransaction(domain::DeviceReply<domain::LastTransaction> reply) override { inner_->queryLastTransaction(std::move(reply)); }
  void refund(domain::FiscalRefundRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override {
    inner_->refund(std::move(request), std::move(reply));
  }
  void printXReport(domain::DeviceReply<std::monostate> reply) override { inner_->printXReport(std::move(reply)); }
  void printZReport(domain::DeviceReply<domain::ZReportResult> reply) override { inner_->printZReport(std::move(reply)); }
  void deviceInfo(domain::DeviceReply<domain::FiscalDeviceInfo> reply) override { inner_->deviceInfo(std::move(reply)); }
  void configure(const boost::json::array& acquirers) override { inner_->configure(acquirers); }

private:
  std::shared_ptr<domain::FiscalDevice> inner_;
};

} // namespace kuvel::fiscal
