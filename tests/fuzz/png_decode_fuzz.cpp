// Any bytes as a picture: decoded or refused with PrintError, never a crash, a read out of bounds or
// an allocation the picture's real data does not back. A decoded picture also goes through the
// printer conversions.
#include "printing/png.h"
#include "printing/print_error.h"

#include <cstdint>

using namespace kuvel::printing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const RgbaImage image = decodePng({data, size});
    rasterImage(image, {384});
    monoBits(fitToMargins(image, 8, 96), 64u);
  } catch (const PrintError&) {
  }
  return 0;
}
