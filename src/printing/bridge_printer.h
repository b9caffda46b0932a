#pragma once
// A printer of this PC reached through the hardware bridge's /print, for a kiosk that runs outside
// the device host. The bridge client (its address, time-outs and token) implements the seam.
#include "printing/printer_port.h"

#include <boost/json/object.hpp>

#include <memory>
#include <string>

namespace kuvel::printing {

class BridgePrintPort {
public:
  virtual ~BridgePrintPort() = default;
  // POST /print with `body`; `done` gets the client's error text on failure.
  virtual void postPrint(boost::json::object body, PrintDone done) = 0;
};

class BridgePrinter final : public RawPrinter {
public:
  BridgePrinter(std::shared_ptr<BridgePrintPort> bridge, std::string name) : bridge_(std::move(bridge)), name_(std::move(name)) {}
  // Sends {`printer`: the name, `data`: the bytes in base64}.
  void send(Bytes bytes, PrintDone done) override;

private:
  std::shared_ptr<BridgePrintPort> bridge_;
  std::string name_;
};

} // namespace kuvel::printing
