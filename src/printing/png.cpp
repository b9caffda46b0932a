/*
 * Decodes PNG bytes into RGBA in four stages. readChunks walks the chunks, checks the header
 * through readHeader and joins IDAT bodies. inflated decompresses exactly the byte count the
 * header implies. unfiltered undoes each row's filter. toRgba expands every pixel to four bytes,
 * using PLTE and tRNS for palette pictures. The palette and alpha spans point into the input,
 * which outlives them within decodePng. Every rejection throws PrintError.
 */
#include "printing/png.h"

#include "printing/print_error.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kuvel::printing {
namespace {

// Compared against the input's first eight bytes.
constexpr std::uint8_t signature[] = {137, 80, 78, 71, 13, 10, 26, 10};

[[noreturn]] void broken() { throw PrintError("PNG bozuk."); }

std::uint32_t bigEndian(const std::uint8_t* p) {
  // PNG stores its integers most significant byte first.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Header {
  std::uint32_t width = 0, height = 0;
  int depth = 0, colourType = 0, samples = 0;
};

struct Chunks {
  Header header;
  std::span<const std::uint8_t> palette, alpha;
  std::vector<std::uint8_t> data;
};

// A palette index counts as one sample.
int samplesPerPixel(int colourType) {
  switch (colourType) {
  case 0:
  case 3: return 1;
  case 2: return 3;
  case 4: return 2;
  case 6: return 4;
  default: throw PrintError("PNG renk tipi " + std::to_string(colourType) + " desteklenmiyor");
  }
}

Header readHeader(std::span<const std::uint8_t> body) {
  if (body.size() < 13) broken();
  // Bytes 8 and 9 are the bit depth and colour type. Bytes 10 and 11 are not checked; byte 12 is
  // the interlace method.
  Header h{bigEndian(&body[0]), bigEndian(&body[4]), body[8], body[9], 0};
  if (body[12] != 0) throw PrintError("Taramalı (interlaced) PNG desteklenmiyor");
  const auto badDepth = [&] { return PrintError("PNG bit derinliği " + std::to_string(h.depth) + " desteklenmiyor"); };
  if (h.depth != 1 && h.depth != 2 && h.depth != 4 && h.depth != 8) throw badDepth();
  h.samples = samplesPerPixel(h.colourType);
  // Fewer than 8 bits a sample exist only for grey and palette pictures.
  if (h.depth != 8 && h.colourType != 0 && h.colourType != 3) throw badDepth();
  if (h.width == 0 || h.height == 0) broken();
  // The product is formed in 64 bits so it cannot overflow, and it is checked before anything is
  // sized from it.
  if (std::uint64_t{h.width} * h.height > maxPngPixels) throw PrintError("PNG çok büyük.");
  return h;
}

Chunks readChunks(std::span<const std::uint8_t> png) {
  if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) throw PrintError("PNG değil");
  Chunks chunks;
  bool haveHeader = false;
  std::size_t at = 8;
  // A trailing fragment shorter than a length and a type is ignored.
  while (png.size() - at >= 8) {
    const std::uint32_t length = bigEndian(&png[at]);
    const std::string_view type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    // Written as a subtraction so that at + 8 + length cannot overflow.
    if (length > png.size() - at - 8) broken();
    const auto body = png.subspan(at + 8, length);
    // A later IHDR, PLTE or tRNS replaces an earlier one, IDAT bodies are appended in order, and
    // other chunk types are skipped.
    if (type == "IHDR") {
      chunks.header = readHeader(body);
      haveHeader = true;
    } else if (type == "PLTE") {
      chunks.palette = body;
    } else if (type == "tRNS") {
      chunks.alpha = body;
    } else if (type == "IDAT") {
      chunks.data.insert(chunks.data.end(), body.begin(), body.end());
    } else if (type == "IEND") {
      break;
    }
    // Skips the 4-byte checksum, or whatever is left when fewer bytes remain, so at never passes
    // png.size().
    at += 8 + std::size_t{length} + std::min<std::size_t>(4, png.size() - at - 8 - length);
  }
  // Without IDAT, data stays empty and inflated refuses it, since the expected size is above zero.
  if (!haveHeader) broken();
  return chunks;
}

// Inflates exactly `expected` bytes; a stream that is shorter, longer or damaged is refused. The
// output grows with what actually inflates, so a header promising a large picture costs nothing.
std::vector<std::uint8_t> inflated(std::span<const std::uint8_t> data, std::size_t expected) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw PrintError("PNG açılamadı.");
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  // Starts at min(expected, 64 KiB) and doubles up to expected. For 200,000 bytes it grows 65,536
  // → 131,072 → 200,000.
  std::vector<std::uint8_t> out(std::min<std::size_t>(expected, 1 << 16));
  std::uint8_t spare; // room for one byte too many, which marks a stream that is too long
  int status = Z_OK;
  // The loop ends on stream end, on any zlib error or buffer error, or once a byte lands in spare
  // and total_out passes expected.
  while (status == Z_OK && z.total_out <= expected) {
    const std::size_t produced = z.total_out;
    if (produced == out.size() && out.size() < expected) out.resize(std::min(expected, out.size() * 2));
    if (produced < out.size()) {
      z.next_out = out.data() + produced;
      z.avail_out = static_cast<uInt>(out.size() - produced);
    } else {
      z.next_out = &spare;
      z.avail_out = 1;
    }
    status = inflate(&z, Z_NO_FLUSH);
  }
  // A stream that ends early leaves total_out short; one with extra data leaves it one over.
  const bool exact = status == Z_STREAM_END && z.total_out == expected;
  inflateEnd(&z);
  if (!exact) broken();
  return out;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to a, then to b.
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters in place; returns the rows without their filter bytes.
std::vector<std::uint8_t> unfiltered(std::vector<std::uint8_t>& raw, std::size_t rowBytes, std::uint32_t rows, std::size_t pixelBytes) {
  std::vector<std::uint8_t> out(rowBytes * rows);
  for (std::uint32_t y = 0; y < rows; ++y) {
    // Each raw row is one filter byte and then rowBytes bytes; inflated guarantees raw holds
    // exactly (rowBytes + 1) × rows.
    const std::uint8_t filter = raw[y * (rowBytes + 1)];
    const std::uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    std::uint8_t* row = &out[y * rowBytes];
    const std::uint8_t* up = y > 0 ? row - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // a is the byte pixelBytes to the left in the row already unfiltered, b the byte above, c
      // the byte above-left; each is 0 outside the picture.
      const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= pixelBytes ? up[i - pixelBytes] : 0;
      int predicted;
      switch (filter) {
      case 0: predicted = 0; break;
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      // The sum is taken in int, so it does not wrap before halving.
      case 3: predicted = (a + b) / 2; break;
      case 4: predicted = paeth(a, b, c); break;
      default: broken();
      }
      // The cast wraps the sum modulo 256, as the filters require.
      row[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return out;
}

RgbaImage toRgba(const Chunks& chunks, const std::vector<std::uint8_t>& rows, std::size_t rowBytes) {
  const Header& h = chunks.header;
  RgbaImage image{h.width, h.height, std::vector<std::uint8_t>(std::size_t{h.width} * h.height * 4)};
  const int maxSample = (1 << h.depth) - 1;
  std::uint8_t* to = image.rgba.data();
  for (std::uint32_t y = 0; y < h.height; ++y) {
    const std::uint8_t* row = &rows[y * rowBytes];
    for (std::uint32_t x = 0; x < h.width; ++x, to += 4) {
      // Grey and palette pictures of any depth are read here; readHeader allows depths under 8
      // only for these. Samples are read from the most significant bits first. At depth 2, x = 5
      // sits at bit 10: byte 1, shifted by 8 − 2 − 2 = 4.
      if (h.depth < 8 || h.colourType == 0 || h.colourType == 3) {
        const std::size_t bit = std::size_t{x} * h.depth;
        const int sample = (row[bit / 8] >> (8 - h.depth - bit % 8)) & maxSample;
        if (h.colourType == 3) {
          const std::size_t entry = std::size_t(sample) * 3;
          // A missing palette entry gives black, and a missing alpha entry gives opaque; tRNS is
          // read only for palette pictures.
          for (int c = 0; c < 3; ++c) to[c] = entry + 2 < chunks.palette.size() ? chunks.palette[entry + c] : 0;
          to[3] = std::size_t(sample) < chunks.alpha.size() ? chunks.alpha[sample] : 255;
        } else {
          // Scales to 0..255: at depth 4, sample 5 gives 5 × 255 / 15 = 85.
          to[0] = to[1] = to[2] = static_cast<std::uint8_t>(sample * 255 / maxSample);
          to[3] = 255;
        }
        continue;
      }
      const std::uint8_t* p = row + std::size_t{x} * h.samples;
      switch (h.colourType) {
      case 2: to[0] = p[0], to[1] = p[1], to[2] = p[2], to[3] = 255; break;
      case 4: to[0] = to[1] = to[2] = p[0], to[3] = p[1]; break;
      // Colour type 6 (RGBA) is the only type left here.
      default: std::copy(p, p + 4, to);
      }
    }
  }
  return image;
}

} // namespace

RgbaImage decodePng(std::span<const std::uint8_t> png) {
  const Chunks chunks = readChunks(png);
  const Header& h = chunks.header;
  // Bits per row rounded up to whole bytes: width 5 at depth 2 is 10 bits, so 2 bytes.
  const std::size_t rowBytes = (std::size_t{h.width} * h.samples * h.depth + 7) / 8;
  // The + 1 is each row's filter byte.
  auto raw = inflated(chunks.data, (rowBytes + 1) * h.height);
  // At least one byte, as sub-byte depths filter against the previous byte: RGBA at depth 8 gives
  // 4.
  const auto rows = unfiltered(raw, rowBytes, h.height, std::max<std::size_t>(1, std::size_t(h.samples) * h.depth / 8));
  return toRgba(chunks, rows, rowBytes);
}

} // namespace kuvel::printing
