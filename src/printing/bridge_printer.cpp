/*
 * Sends the printer name with the bytes in base64 and hands `done` to the bridge unchanged.
 */
#include "printing/bridge_printer.h"

#include "base/base64.h"

namespace kuvel::printing {

void BridgePrinter::send(Bytes bytes, PrintDone done) {
  bridge_->postPrint({{"printer", name_}, {"data", base64Encode(bytes)}}, std::move(done));
}

} // namespace kuvel::printing
