#pragma once
// The kiosk's fiscal device, built from the driver its settings choose: the Inpos register over the
// hardware bridge (through the host's HTTP relay), the Pavo terminal over the hub with its receipt
// pictures printed by the kiosk, or the simulated device standing in for a register that is not
// there, whose sales answer a while after they complete so the guest sees the wait a card takes.
#include "base/clock.h"
#include "base/host_port.h"
#include "base/http_client.h"
#include "base/hub_route.h"
#include "base/key_value_store.h"
#include "domain/fiscal_device.h"
#include "domain/simulated_fiscal_device.h"
#include "fiscal/fiscal_settings.h"
#include "fiscal/pavo_driver.h"

#include <memory>
#include <optional>
#include <string>

namespace kuvel::runtime {

// A device whose sales answer `delay` after the inner device answered; everything else passes.
class DelayedSaleDevice final : public domain::FiscalDeviceWrapper {
public:
  DelayedSaleDevice(std::shared_ptr<domain::FiscalDevice> inner, Scheduler& scheduler, Millis delay);
  ~DelayedSaleDevice() override;

  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;

private:
  std::shared_ptr<domain::FiscalDevice> owned_;
  Scheduler& scheduler_;
  Millis delay_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct KioskFiscalParts {
  HostPort& host;
  HttpClient& http;
  KeyValueStore& store;
  Scheduler& scheduler;
  const Clock& clock;
  HubSend hub;                   // the Pavo terminal's way; answers nothing without a hub
  std::string pavoOrderNoKey;    // kiosk:{deviceId}:pavo:lastOrderNo
  // The terminal's receipt pictures, for the kiosk's printer.
  std::function<void(const fiscal::PavoDocument&)> onPavoDocument;
};

// The device a driver choice yields, with whatever it is built on.
class KioskFiscalDevice {
public:
  KioskFiscalDevice(const fiscal::FiscalDriverChoice& choice, KioskFiscalParts parts);
  KioskFiscalDevice(const KioskFiscalDevice&) = delete;
  KioskFiscalDevice& operator=(const KioskFiscalDevice&) = delete;

  domain::FiscalDevice& device() { return *device_; }
  // Set when the driver is the Pavo terminal (its report archive is offered then).
  fiscal::PavoDriver* pavo() { return pavo_; }

private:
  std::unique_ptr<fiscal::PavoLink> pavoLink_;
  std::shared_ptr<domain::FiscalDevice> device_;
  fiscal::PavoDriver* pavo_ = nullptr;
};

} // namespace kuvel::runtime
