#pragma once
// The fiscal device a counter sells through, from its configuration: the Inpos register over the
// hardware bridge, the Pavo terminal over the hub, or the stand-in that takes cash only.
#include "base/clock.h"
#include "base/hub_route.h"
#include "base/key_value_store.h"
#include "domain/fiscal_device.h"
#include "fiscal/bridge_exchange.h"
#include "fiscal/fiscal_settings.h"
#include "fiscal/pavo_driver.h"
#include "fiscal/pavo_link.h"

#include <functional>
#include <memory>

namespace kuvel::runtime {

// The Inpos register the device settings name (with its back-office id); else GMP3 or PAVO_REST of
// the counter configuration; else the cash-only stand-in.
fiscal::FiscalDriverChoice counterDriver(const fiscal::CounterFiscalSetting& counter, const fiscal::DeviceFiscalSetting& device);

struct CounterFiscalParts {
  Scheduler& scheduler;
  const Clock& clock;
  KeyValueStore& store;
  fiscal::BridgeHttp http;
  HubSend hub;
  std::string deviceId;
  std::function<void(const fiscal::PavoDocument&)> onDocument; // Pavo receipt pictures to print
  bool merchantCopy = true;                                      // Pavo: the bank's merchant copy is printed
};

struct CounterFiscalDevice {
  std::unique_ptr<fiscal::PavoLink> pavo; // kept alive for the Pavo driver
  std::unique_ptr<domain::FiscalDevice> device;
  fiscal::PavoDriver* pavoDriver = nullptr; // `device`, when it is the Pavo terminal
};

CounterFiscalDevice makeCounterFiscalDevice(const fiscal::FiscalDriverChoice& choice, const CounterFiscalParts& parts);

} // namespace kuvel::runtime
