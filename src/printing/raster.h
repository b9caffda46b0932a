#pragma once
// Pictures for the printer: RGBA images, their black-and-white form as ESC/POS raster data
// (GS v 0) or as the 1-bit bitmap the host's driver command takes, and fitting a picture into the
// paper's margins. Sizes of zero throw PrintError; nothing here divides by them.
#include "printing/bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kuvel::printing {

// Rows top to bottom, four bytes per pixel: red, green, blue, alpha.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// One bit per pixel, 1 = black, most significant bit leftmost, rows padded to 32-bit words.
struct MonoBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bits;
};

inline constexpr int defaultThreshold = 160;

// Black when the luminance composited over white paper (0.299 R + 0.587 G + 0.114 B, transparent
// parts counting as white) is below the threshold.
bool isBlack(const std::uint8_t* pixel, int threshold = defaultThreshold);

struct RasterOptions {
  int paperDots = 576;
  int threshold = defaultThreshold;
  bool cut = true;
};

// Shrunk (never enlarged) to the paper by nearest neighbour, flush left, in bands of at most 255
// rows so printers with small buffers take receipts of any length.
Bytes rasterImage(const RgbaImage& image, const RasterOptions& options = {});

// An opaque picture exactly `paperDots` wide: the picture scaled to the width between the margins
// (enlarged or shrunk) and composited over white. A margin of 0 or less gives the picture unchanged.
RgbaImage fitToMargins(const RgbaImage& image, int marginDots, int paperDots);

// Shrunk to at most `maxWidth` like rasterImage.
MonoBitmap monoBits(const RgbaImage& image, std::optional<std::uint32_t> maxWidth = std::nullopt, int threshold = defaultThreshold);

} // namespace kuvel::printing
