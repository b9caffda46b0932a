#pragma once
// A reduced PNG decoder for receipt pictures: 8-bit grey, RGB, palette, grey-alpha and RGBA, and
// 1-, 2- and 4-bit grey and palette pictures; no interlacing, no 16-bit samples. Bounded for outside
// input: picture size, chunk lengths, inflated size and filter bytes are checked. Chunk checksums
// are not.
#include "printing/raster.h"

#include <cstdint>
#include <span>

namespace kuvel::printing {

// The largest picture accepted, in pixels (a receipt 576 dots wide and over 29,000 rows long).
inline constexpr std::uint64_t maxPngPixels = 1u << 24;

// Throws PrintError with a Turkish message for anything else.
RgbaImage decodePng(std::span<const std::uint8_t> png);

} // namespace kuvel::printing
