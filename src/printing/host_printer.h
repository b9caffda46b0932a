#pragma once
// One printer of this PC reached through the host commands `printer_raw` and `printer_image`.
#include "base/host_port.h"
#include "printing/printer_port.h"

#include <string>

namespace kuvel::printing {

class HostPrinter final : public RawPrinter, public DriverPrinter {
public:
  HostPrinter(HostPort& host, std::string name) : host_(host), name_(std::move(name)) {}

  void send(Bytes bytes, PrintDone done) override;
  void printImage(MonoBitmap bitmap, PrintDone done) override;

private:
  HostPort& host_;
  std::string name_;
};

} // namespace kuvel::printing
