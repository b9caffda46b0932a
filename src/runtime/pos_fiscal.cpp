/*
 * Chooses the fiscal driver a counter sells through and builds it. counterDriver turns the
 * device's and the counter's fiscal settings into a FiscalDriverChoice. makeCounterFiscalDevice
 * turns that choice into an owned device; for Pavo it also keeps the link the driver uses and a
 * plain pointer to the driver.
 */
#include "runtime/pos_fiscal.h"

#include "domain/simulated_fiscal_device.h"
#include "fiscal/cash_only_device.h"
#include "fiscal/inpos_driver.h"
#include "fiscal/inpos_transport.h"

namespace kuvel::runtime {

fiscal::FiscalDriverChoice counterDriver(const fiscal::CounterFiscalSetting& counter, const fiscal::DeviceFiscalSetting& device) {
  // The register the device settings name, with its back-office id, comes first.
  if (device.kind == "INPOS") return fiscal::deviceDriver(device, false);
  // GMP3 without a bridge address, or PAVO_REST without a host, falls through to the device
  // settings at the end.
  if (counter.kind == "GMP3" && counter.bridgeUrl) {
    fiscal::FiscalDriverChoice choice;
    choice.kind = fiscal::FiscalDriverKind::INPOS;
    // A counter without a token gets an empty one.
    choice.bridge = fiscal::BridgeEndpoint{*counter.bridgeUrl, counter.token.value_or("")};
    return choice;
  }
  if (counter.kind == "PAVO_REST" && counter.host) {
    fiscal::FiscalDriverChoice choice;
    choice.kind = fiscal::FiscalDriverKind::PAVO;
    // Defaults fill whatever the counter leaves out: port 4567, width 58mm and printing on the
    // device.
    choice.pavo = fiscal::PavoConnection{*counter.host, counter.port.value_or(4567), counter.receiptWidth.value_or("58mm"),
                                         counter.receiptPrintOn.value_or("DEVICE")};
    return choice;
  }
  return fiscal::deviceDriver(device, false);
}

CounterFiscalDevice makeCounterFiscalDevice(const fiscal::FiscalDriverChoice& choice, const CounterFiscalParts& parts) {
  CounterFiscalDevice made;
  switch (choice.kind) {
  case fiscal::FiscalDriverKind::INPOS:
    // The INPOS and PAVO branches dereference choice.bridge and choice.pavo, so a choice of either
    // kind must carry it.
    made.device = std::make_unique<fiscal::InposDriver>(
        std::make_shared<fiscal::InposTransport>(fiscal::BridgeLink{*choice.bridge, parts.http, &parts.scheduler}));
    break;
  case fiscal::FiscalDriverKind::PAVO: {
    const auto& pavo = *choice.pavo;
    made.pavo = std::make_unique<fiscal::PavoLink>(fiscal::PavoTerminal{pavo.host, static_cast<int>(pavo.port)}, parts.hub);
    fiscal::PavoDriverOptions options;
    // The last order number is stored under a key that includes the device id, so each device
    // keeps its own.
    options.storageKey = "pos:" + parts.deviceId + ":pavo:lastOrderNo";
    options.receiptWidth = pavo.receiptWidth;
    // Any value other than APP or BOTH, including unknown ones, prints on the device.
    options.printOn = pavo.receiptPrintOn == "APP" ? fiscal::PavoPrintOn::APP
                      : pavo.receiptPrintOn == "BOTH" ? fiscal::PavoPrintOn::BOTH
                                                      : fiscal::PavoPrintOn::DEVICE;
    options.merchantCopy = parts.merchantCopy;
    options.onDocument = parts.onDocument;
    auto driver = std::make_unique<fiscal::PavoDriver>(*made.pavo, parts.store, parts.clock, std::move(options));
    // The pointer is taken before ownership moves into made.device and is valid only while
    // made.device holds the driver.
    made.pavoDriver = driver.get();
    made.device = std::move(driver);
    break;
  }
  case fiscal::FiscalDriverKind::SIMULATED: {
    auto simulated = std::make_unique<domain::SimulatedFiscalDevice>();
    if (choice.cashOnly) {
      // CashOnlyDevice takes shared ownership of the simulated device it wraps.
      made.device = std::make_unique<fiscal::CashOnlyDevice>(std::shared_ptr<domain::FiscalDevice>(std::move(simulated)));
    } else {
      made.device = std::move(simulated);
    }
    break;
  }
  }
  return made;
}

} // namespace kuvel::runtime
