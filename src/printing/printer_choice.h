#pragma once
// Which printer a job goes to and by which transport.
#include "printing/printer_settings.h"

#include <optional>

namespace kuvel::printing {

enum class Transport {
  HOST,   // the host's printer commands (the program runs inside the device host)
  BRIDGE, // the hardware bridge's /print (a kiosk outside the host)
  HUB,    // the hub prints on the store's printer for this device
  NONE,
};

struct PrinterChoice {
  Transport transport = Transport::NONE;
  std::optional<PrinterSettings> printer; // set for HOST and BRIDGE
};

// The kiosk's own printer; else, inside the host, the device settings printer (text only, default
// code page numbers); else the hub when linked.
PrinterChoice chooseKioskPrinter(const std::optional<PrinterSettings>& kioskPrinter, const std::optional<PrinterSettings>& devicePrinter,
                                 bool insideHost, bool hubLinked);

// The counter's local printer (`printing.local`) when the host can reach it; else the hub when linked.
PrinterChoice chooseCounterPrinter(const std::optional<PrinterSettings>& localPrinter, bool insideHost, bool hubLinked);

} // namespace kuvel::printing
