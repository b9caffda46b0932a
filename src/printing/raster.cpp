/*
 * Turns RGBA pictures into black-and-white printer data. Every entry point first checks the image
 * with requirePicture, then builds a Scale that maps each output pixel to a source pixel by
 * nearest neighbour. packed thresholds those source pixels through isBlack into MSB-first bit
 * rows; rasterImage wraps the rows in ESC/POS GS v 0 bands, monoBits returns them padded to 32-bit
 * words, and fitToMargins instead builds a new opaque RGBA image.
 */
#include "printing/raster.h"

#include "printing/print_error.h"

#include <algorithm>

namespace kuvel::printing {
namespace {

// Rejects empty images and buffers whose length is not width × height × 4; the 64-bit product
// keeps large sizes from wrapping.
void requirePicture(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::uint64_t{image.width} * image.height * 4)
    throw PrintError("Görüntünün boyutu geçersiz.");
}

// Nearest-neighbour shrinking to `width` columns at the same scale in both directions.
struct Scale {
  std::uint32_t sourceWidth, sourceHeight, width, height;

  // Height keeps the aspect ratio, rounded to nearest and at least 1: a 1000×333 picture at 576
  // columns gives (2·333·576 + 1000) / 2000 = 192.
  Scale(const RgbaImage& image, std::uint32_t outputWidth)
      : sourceWidth(image.width), sourceHeight(image.height), width(outputWidth),
        height(static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (2 * std::uint64_t{image.height} * outputWidth + image.width) / (2 * std::uint64_t{image.width})))) {
    if (width == 0) throw PrintError("Görüntünün boyutu geçersiz.");
  }
  std::uint32_t sourceX(std::uint32_t x) const { return static_cast<std::uint32_t>(std::min<std::uint64_t>(sourceWidth - 1, std::uint64_t{x} * sourceWidth / width)); }
  // Rows use the same source-per-output ratio as columns, so the picture is not stretched; the
  // clamp keeps the last rows inside the source.
  std::uint32_t sourceY(std::uint32_t y) const { return static_cast<std::uint32_t>(std::min<std::uint64_t>(sourceHeight - 1, std::uint64_t{y} * sourceWidth / width)); }
};

const std::uint8_t* pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  return image.rgba.data() + (std::size_t{y} * image.width + x) * 4;
}

// Packs rows of black/white pixels, most significant bit first, `stride` bytes per row.
std::vector<std::uint8_t> packed(const RgbaImage& image, const Scale& scale, std::size_t stride, int threshold) {
  // Starts all white (zero bits), so only black pixels set bits and padding bits past `width` stay
  // 0.
  std::vector<std::uint8_t> bits(stride * scale.height);
  std::vector<std::uint32_t> columns(scale.width);
  // Source columns are computed once instead of once per row.
  for (std::uint32_t x = 0; x < scale.width; ++x) columns[x] = scale.sourceX(x);
  for (std::uint32_t y = 0; y < scale.height; ++y) {
    const std::uint32_t sy = scale.sourceY(y);
    std::uint8_t* row = bits.data() + y * stride;
    for (std::uint32_t x = 0; x < scale.width; ++x)
      if (isBlack(pixel(image, columns[x], sy), threshold)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return bits;
}

} // namespace

bool isBlack(const std::uint8_t* p, int threshold) {
  // (0.299 R + 0.587 G + 0.114 B) × a + 255 × (1 − a) < threshold, in integers scaled by 1000 × 255.
  const std::int64_t luminance = 299 * p[0] + 587 * p[1] + 114 * p[2];
  // Fully transparent pixels count as white: alpha 0 gives 255 000 × 255, which is below threshold
  // × 255 000 only for thresholds above 255.
  return luminance * p[3] + 255'000 * (255 - p[3]) < std::int64_t{threshold} * 255'000;
}

Bytes rasterImage(const RgbaImage& image, const RasterOptions& options) {
  requirePicture(image);
  if (options.paperDots <= 0) throw PrintError("Kağıt genişliği geçersiz.");
  const Scale scale(image, std::min<std::uint32_t>(image.width, static_cast<std::uint32_t>(options.paperDots)));
  const std::size_t stride = (scale.width + 7) / 8;
  // GS v 0 carries the row width in bytes as two bytes, low then high.
  if (stride > 0xffff) throw PrintError("Kağıt genişliği geçersiz.");
  const auto bits = packed(image, scale, stride, options.threshold);

  Bytes out{27, '@'};
  out.reserve(bits.size() + 16 + scale.height / 255 * 8);
  // A 600-row picture goes as bands of 255, 255 and 90 rows, each with its own 8-byte GS v 0
  // header.
  for (std::uint32_t top = 0; top < scale.height; top += 255) {
    const std::uint32_t rows = std::min<std::uint32_t>(255, scale.height - top);
    out.insert(out.end(), {29, 'v', '0', 0, static_cast<std::uint8_t>(stride & 0xff), static_cast<std::uint8_t>(stride >> 8),
                           static_cast<std::uint8_t>(rows), 0});
    const auto band = bits.begin() + static_cast<std::ptrdiff_t>(top * stride);
    out.insert(out.end(), band, band + static_cast<std::ptrdiff_t>(rows * stride));
  }
  // Feeds four lines after the picture, then cuts only when the options ask for it.
  out.insert(out.end(), {27, 'd', 4});
  if (options.cut) out.insert(out.end(), {29, 'V', 66, 0});
  return out;
}

RgbaImage fitToMargins(const RgbaImage& image, int marginDots, int paperDots) {
  if (marginDots <= 0) return image;
  requirePicture(image);
  if (paperDots <= 0) throw PrintError("Kağıt genişliği geçersiz.");
  // Paper 576, margin 24: inner width 528, placed from column 24 to 551. The width never drops
  // below 1, even when the margins exceed the paper.
  const auto inner = static_cast<std::uint32_t>(std::max(1, paperDots - 2 * marginDots));
  const Scale scale(image, inner);
  RgbaImage out{static_cast<std::uint32_t>(paperDots), scale.height, {}};
  out.rgba.assign(std::size_t{out.width} * out.height * 4, 255);
  // Columns that would run past the paper edge stay white; with a margin at or beyond the paper
  // width nothing is copied.
  const std::uint32_t visible = std::min<std::uint32_t>(inner, out.width > static_cast<std::uint32_t>(marginDots) ? out.width - marginDots : 0);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const std::uint32_t sy = scale.sourceY(y);
    for (std::uint32_t x = 0; x < visible; ++x) {
      const std::uint8_t* from = pixel(image, scale.sourceX(x), sy);
      std::uint8_t* to = out.rgba.data() + (std::size_t{y} * out.width + marginDots + x) * 4;
      // Blends each channel over white with rounding; the output alpha stays 255 from the fill.
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>((from[c] * from[3] + 255 * (255 - from[3]) + 127) / 255);
    }
  }
  return out;
}

MonoBitmap monoBits(const RgbaImage& image, std::optional<std::uint32_t> maxWidth, int threshold) {
  requirePicture(image);
  const Scale scale(image, std::min(image.width, maxWidth.value_or(image.width)));
  // Rows are padded to whole 32-bit words: 576 columns give 72 bytes, 100 columns give 16.
  const std::size_t stride = (scale.width + 31) / 32 * 4;
  return {scale.width, scale.height, packed(image, scale, stride, threshold)};
}

} // namespace kuvel::printing
