#pragma once
// The seams a print job leaves through. Raw bytes go to the host's printer command, the hardware
// bridge's /print or the hub's /v1/print/raw; 1-bit pictures only to the host, whose printer driver
// prints them. Errors come back as text for the caller to show or log.
#include "printing/bytes.h"
#include "printing/raster.h"

#include <functional>
#include <optional>
#include <string>

namespace kuvel::printing {

// Called once, later, with no error on success.
using PrintDone = std::function<void(std::optional<std::string> error)>;

class RawPrinter {
public:
  virtual ~RawPrinter() = default;
  virtual void send(Bytes bytes, PrintDone done) = 0;
};

class DriverPrinter {
public:
  virtual ~DriverPrinter() = default;
  virtual void printImage(MonoBitmap bitmap, PrintDone done) = 0;
};

} // namespace kuvel::printing
