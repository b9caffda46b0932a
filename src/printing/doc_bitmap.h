#pragma once
// A print document drawn as a picture on the same character grid as printer text, for printers
// whose own letters are wrong or that speak no ESC/POS. Letters are DejaVu Sans Mono through
// FreeType; QR codes are drawn module by module (level M).
#include "printing/print_doc.h"
#include "printing/raster.h"

namespace kuvel::printing {

struct RasterGeometry {
  int paperDots = 576;
  int columns = 48;
  double marginDots = 24; // kept within 0..paperDots / 4
};

// As wide as the paper, one spare line at the bottom. Throws PrintError when the geometry leaves
// no room for a letter or the fonts cannot be loaded ("Bu cihazda fiş görüntüsü çizilemiyor.").
// A QR code too long for any symbol leaves an empty line.
RgbaImage renderDocBitmap(const PrintDoc& doc, const RasterGeometry& geometry);

} // namespace kuvel::printing
