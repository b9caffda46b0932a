/*
 * Picks the transport and the printer settings for a job. The kiosk's own printer is used on
 * either transport, while the counter's local printer is used only inside the host. Both fall back
 * to the hub when linked, else to NONE.
 */
#include "printing/printer_choice.h"

namespace kuvel::printing {
namespace {

PrinterChoice hubOrNone(bool hubLinked) { return {hubLinked ? Transport::HUB : Transport::NONE, std::nullopt}; }

} // namespace

PrinterChoice chooseKioskPrinter(const std::optional<PrinterSettings>& kioskPrinter, const std::optional<PrinterSettings>& devicePrinter,
                                 bool insideHost, bool hubLinked) {
  // Outside the host the kiosk's printer is reached through the bridge.
  if (kioskPrinter) return {insideHost ? Transport::HOST : Transport::BRIDGE, kioskPrinter};
  if (devicePrinter && insideHost) {
    PrinterSettings printer = *devicePrinter;
    // The device printer is used only inside the host, with its code page number cleared and text
    // output forced.
    printer.codepageNumber.reset();
    printer.output = OutputMode::TEXT;
    return {Transport::HOST, printer};
  }
  return hubOrNone(hubLinked);
}

PrinterChoice chooseCounterPrinter(const std::optional<PrinterSettings>& localPrinter, bool insideHost, bool hubLinked) {
  if (localPrinter && insideHost) return {Transport::HOST, localPrinter};
  return hubOrNone(hubLinked);
}

} // namespace kuvel::printing
