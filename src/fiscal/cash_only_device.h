#pragma once
// A stand-in fiscal device for a till with no register configured: it passes everything to the
// device it wraps (the simulated one) but declines any sale with a tender other than cash, since no
// terminal read a card. The cashier is told to take cash or set up the register. It names no
// meal-card firms, so no screen offers a meal card it would decline.
#include "domain/fiscal_device.h"

#include <memory>

namespace kuvel::fiscal {

inline constexpr const char* kNoRegisterForCards =
    "Yazarkasa ayarlı değil; kartla ödeme alınamaz. Nakit alın ya da Ayarlar → Yazarkasa'dan cihazı seçin.";

class CashOnlyDevice final : public domain::FiscalDeviceWrapper {
public:
  explicit CashOnlyDevice(std::shared_ptr<domain::FiscalDevice> inner) : FiscalDeviceWrapper(*inner), owned_(std::move(inner)) {}

  void getCapabilities(domain::DeviceReply<domain::FiscalCapabilities> reply) override;
  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;

private:
  std::shared_ptr<domain::FiscalDevice> owned_;
};

} // namespace kuvel::fiscal
