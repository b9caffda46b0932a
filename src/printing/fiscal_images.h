#pragma once
// The legal sales document of a fiscal terminal, handed over as PNG pictures, printed on the kiosk's
// printer or, when it has none, on the hub's printer for this device.
#include "printing/hub_print.h"
#include "printing/printer_target.h"

#include <memory>
#include <optional>
#include <string>

namespace kuvel::printing {

struct FiscalDocument {
  std::string transactionId;
  std::string customerPng;                // base64, possibly after a data-URL header
  std::optional<std::string> merchantPng; // the bank's copy, when the terminal gives one
  int widthMm = 80;
};

struct FiscalImageDestinations {
  std::optional<PrinterTarget> local;
  std::shared_ptr<HubPrintPort> hub; // null without a hub link
  std::optional<std::string> printerId;
};

// The customer copy, then the merchant copy: each through the target's picture printing, or as
// raster bytes to the target, or to the hub's /v1/print/raw. `done` gets nothing when every picture
// was handed over, else the first error's text (a picture that cannot be read stops the rest).
void printFiscalImages(const FiscalDocument& document, const FiscalImageDestinations& to, PrintDone done);

} // namespace kuvel::printing
