/*
 * Builds a PrinterTarget from printer settings. TEXT targets leave printDoc and printPicture
 * empty, so printDocument encodes ESC/POS for the raw printer. IMAGE targets render the document
 * to a bitmap and send it as raster bytes through the raw printer. DRIVER targets hand mono
 * bitmaps to the driver and send only the drawer kick as raw bytes. openDrawer goes to the raw
 * printer in every mode.
 */
#include "printing/printer_target.h"

#include "printing/doc_bitmap.h"
#include "printing/escpos.h"
#include "printing/print_error.h"

#include <algorithm>

namespace kuvel::printing {
namespace {

template <class Element>
bool holds(const PrintDoc& doc) {
  return std::any_of(doc.begin(), doc.end(), [](const PrintElement& e) { return std::holds_alternative<Element>(e); });
}

struct ImageGeometry {
  int dots, columns, margin;
};

// The picture's own failures (a broken geometry, no fonts) are reported like printer failures.
template <class Work>
void attempt(const PrintDone& done, Work work) {
  try {
    work();
  } catch (const PrintError& e) {
    done(std::string(e.what()));
  }
}

void imageMode(PrinterTarget& target, const ImageGeometry& g) {
  const auto printer = target.printer;
  const int pin = target.drawerPin;
  target.printDoc = [printer, g, pin](const PrintDoc& doc, PrintDone done) {
    attempt(done, [&] {
      // The cut is requested when the document holds any CutElement.
      auto bytes = rasterImage(renderDocBitmap(doc, {g.dots, g.columns, double(g.margin)}), {g.dots, defaultThreshold, holds<CutElement>(doc)});
      if (holds<DrawerElement>(doc)) {
        const Bytes kick = drawerKick(pin);
        // The kick is appended after the raster, so one send carries both.
        bytes.insert(bytes.end(), kick.begin() + 2, kick.end()); // without its ESC @
      }
      printer->send(std::move(bytes), done);
    });
  };
  target.printPicture = [printer, g](const RgbaImage& picture, PrintDone done) {
    attempt(done, [&] { printer->send(rasterImage(fitToMargins(picture, g.margin, g.dots), {g.dots}), done); });
  };
}

void driverMode(PrinterTarget& target, const ImageGeometry& g, std::shared_ptr<DriverPrinter> driver) {
  const auto printer = target.printer;
  const int pin = target.drawerPin;
  target.printPicture = [driver, g](const RgbaImage& picture, PrintDone done) {
    attempt(done, [&] { driver->printImage(monoBits(fitToMargins(picture, g.margin, g.dots), std::uint32_t(g.dots)), done); });
  };
  // The rendered document already holds its margins: it is not fitted into them a second time.
  target.printDoc = [driver, printer, g, pin](const PrintDoc& doc, PrintDone done) {
    attempt(done, [&] {
      auto bitmap = monoBits(renderDocBitmap(doc, {g.dots, g.columns, double(g.margin)}), std::uint32_t(g.dots));
      // Without a drawer element only the bitmap goes to the driver.
      if (!holds<DrawerElement>(doc)) return driver->printImage(std::move(bitmap), done);
      // The drawer is kicked through the raw printer only after the driver reports success; a
      // driver error skips the kick.
      driver->printImage(std::move(bitmap), [printer, pin, done](std::optional<std::string> error) {
        if (error) return done(std::move(error));
        printer->send(drawerKick(pin), done);
      });
    });
  };
}

} // namespace

PrinterTarget makePrinterTarget(const PrinterSettings& settings, std::shared_ptr<RawPrinter> printer, std::shared_ptr<DriverPrinter> driver) {
  // printDoc and printPicture start empty; only the modes below fill them.
  PrinterTarget target{settings.paperWidthMm, settings.codepage, settings.codepageNumber, settings.drawerPin, std::move(printer), {}, {}};
  // Margins are converted at 8 dots per millimetre: 3 mm gives 24 dots.
  const ImageGeometry geometry{dotsForPaper(settings.paperWidthMm), columnsForPaper(settings.paperWidthMm), settings.marginMm * 8};
  if (settings.output == OutputMode::IMAGE) imageMode(target, geometry);
  // DRIVER output without a driver leaves both functions empty, so documents are printed as
  // ESC/POS text.
  if (settings.output == OutputMode::DRIVER && driver) driverMode(target, geometry, std::move(driver));
  return target;
}

void printDocument(const PrinterTarget& target, const PrintDoc& doc, PrintDone done) {
  if (target.printDoc) return target.printDoc(doc, std::move(done));
  target.printer->send(encodeEscPos(doc, {columnsForPaper(target.paperWidthMm), target.codepage, target.codepageNumber, 4, target.drawerPin}),
                       std::move(done));
}

void openDrawer(const PrinterTarget& target, PrintDone done) { target.printer->send(drawerKick(target.drawerPin), std::move(done)); }

} // namespace kuvel::printing
