/*
 * Prints a test slip and opens the cash drawer from the settings screen, both through a target
 * that sends raw text-mode bytes to the named host printer. A sample order slip is rendered with
 * the store's name and a fixed footer. Rendering errors go to `done` with their message, and only
 * rendered bytes are sent.
 */
#include "runtime/local_printer.h"

#include "base/time_zone.h"
#include "printing/host_printer.h"
#include "printing/printer_target.h"
#include "printing/render_slip.h"
#include "printing/slip_samples.h"

#include <exception>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

printing::PrinterTarget targetOf(HostPort& host, const printing::PrinterSettings& printer) {
  // Raw bytes only: the settings screen checks the paper path and the drawer port, not the driver.
  printing::PrinterSettings raw = printer;
  raw.output = printing::OutputMode::TEXT;
  return printing::makePrinterTarget(raw, std::make_shared<printing::HostPrinter>(host, printer.name));
}

} // namespace

void printTestSlip(HostPort& host, const printing::PrinterSettings& printer, const std::string& storeName, printing::PrintDone done) {
  const auto target = targetOf(host, printer);
  printing::StorePrinting store;
  store.storeName = storeName;
  store.timeZone = std::string(storeTimeZone);
  json::value record = printing::sampleRecord(printing::SlipType::ORDER_SLIP);
  // The sample record's store and footer are replaced, so the slip shows this store.
  record.as_object()["store"] = storeName;
  record.as_object()["footer"] = "Deneme fişi · Türkçe ğüşıöç İĞÜŞÖÇ";
  printing::Bytes bytes;
  try {
    bytes = printing::renderSlipBytes(store, printing::SlipType::ORDER_SLIP, record, target).escpos;
  } catch (const std::exception& e) {
    // A failed render sends nothing to the printer.
    return done(std::string(e.what()));
  }
  target.printer->send(std::move(bytes), std::move(done));
}

void kickDrawer(HostPort& host, const printing::PrinterSettings& printer, printing::PrintDone done) {
  printing::openDrawer(targetOf(host, printer), std::move(done));
}

} // namespace kuvel::runtime
