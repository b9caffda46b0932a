#pragma once
// The settings screen's checks of the local receipt printer: a test slip and a drawer pulse, sent
// through the host's `printer_raw`.
#include "base/host_port.h"
#include "printing/printer_port.h"
#include "printing/printer_settings.h"

#include <string>

namespace kuvel::runtime {

// The order slip's sample, for `storeName`, with a footer of Turkish letters, rendered with the
// built-in template in the store's time zone.
void printTestSlip(HostPort& host, const printing::PrinterSettings& printer, const std::string& storeName, printing::PrintDone done);

void kickDrawer(HostPort& host, const printing::PrinterSettings& printer, printing::PrintDone done);

} // namespace kuvel::runtime
