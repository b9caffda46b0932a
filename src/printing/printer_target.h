#pragma once
// The object print jobs are handed to: a printer's geometry and code page, the way its bytes leave,
// and for the image output modes its own way of printing documents and pictures.
#include "printing/print_doc.h"
#include "printing/printer_port.h"
#include "printing/printer_settings.h"

#include <memory>

namespace kuvel::printing {

struct PrinterTarget {
  int paperWidthMm = 80;
  CodePage codepage = CodePage::CP857;
  std::optional<std::uint8_t> codepageNumber;
  int drawerPin = 2;
  std::shared_ptr<RawPrinter> printer;
  // Set for the image output modes; without them documents go as ESC/POS text to `printer`.
  std::function<void(const PrintDoc&, PrintDone)> printDoc;
  std::function<void(const RgbaImage&, PrintDone)> printPicture;
};

// TEXT: ESC/POS text. IMAGE: documents and pictures as ESC/POS raster images. DRIVER with a
// `driver`: 1-bit pictures through the printer's driver (the drawer pulse still goes raw); DRIVER
// without one stays a text target. Drawer elements pulse the settings' `drawerPin` in every mode.
PrinterTarget makePrinterTarget(const PrinterSettings& settings, std::shared_ptr<RawPrinter> printer,
                                std::shared_ptr<DriverPrinter> driver = nullptr);

void printDocument(const PrinterTarget& target, const PrintDoc& doc, PrintDone done);
void openDrawer(const PrinterTarget& target, PrintDone done);

} // namespace kuvel::printing
