#pragma once
// A 1-bit bitmap spread over the pages of a printer's driver: scaled to the printable width and cut
// into bands of as many rows as one printable page holds.
#include <cstdint>
#include <string>
#include <vector>

namespace kuvel::host {

// One bit per pixel, most significant bit leftmost, set = black; rows padded to 32-bit words.
struct MonoBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bits;
};

std::uint64_t monoStride(std::uint32_t width);

// True when the size is not zero and `bits` holds exactly stride × height bytes.
bool hasValidGeometry(const MonoBitmap& bitmap);

// The page the driver prints on, in points, and its printable part in device pixels.
struct PrintablePage {
  double mediaWidth = 0, mediaHeight = 0; // points
  double left = 0, top = 0;               // margins, points
  double dpiX = 72, dpiY = 72;
  std::uint32_t deviceWidth = 1, deviceHeight = 1; // printable area, device pixels, each at least 1
};

struct Bands {
  double scale = 1;             // device pixels per bitmap pixel
  std::uint32_t rowsPerPage = 1; // bitmap rows on one page
};

Bands bandsFor(const PrintablePage& page, std::uint32_t bitmapWidth);

// A PDF document with one page per band, each band filling the printable width from the top-left
// corner of the printable area.
std::string bandsAsPdf(const MonoBitmap& bitmap, const PrintablePage& page, const Bands& bands);

} // namespace kuvel::host
