/*
 * Checks decodePng in two ways: its pixels must equal ImageMagick's 8-bit RGBA reading across
 * colour types, bit depths and filters, and broken or unsupported files must be refused with exact
 * message texts. `layoutOf` parses the chunks and inflates the rows without the decoder, so each
 * generated fixture is first confirmed to have the intended colour type, depth, tRNS, IDAT count
 * and filters. If ImageMagick encodes a fixture differently, the test then stops with an assertion
 * instead of comparing some other kind of file. Hand-built files cover the damage that ImageMagick
 * will not produce.
 */
#include "printing/png.h"

#include "printing/print_error.h"
#include "printing/png_fixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace kuvel::printing;
using namespace kuvel::printing::test;

namespace {

// The header fields plus the facts the fixtures must show: how many IDAT chunks there are, whether
// a tRNS chunk is present, and which row filter types are used.
struct Layout {
  int depth = 0, colourType = 0, idatChunks = 0;
  bool transparency = false;
  std::set<int> filters;
};

// What the file really holds, read independently of the decoder.
Layout layoutOf(const std::vector<std::uint8_t>& png) {
  Layout layout;
  std::vector<std::uint8_t> data;
  std::uint32_t width = 0, height = 0;
  // Chunks start after the 8-byte signature and each one takes 4 bytes of length, 4 of type, the
  // body and a 4-byte CRC, hence the `12 + n` step. The loop ends when no full chunk header is
  // left.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t n = std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    const auto body = png.begin() + at + 8;
    if (type == "IHDR") {
      width = std::uint32_t(body[0]) << 24 | body[1] << 16 | body[2] << 8 | body[3];
      height = std::uint32_t(body[4]) << 24 | body[5] << 16 | body[6] << 8 | body[7];
      layout.depth = body[8];
      layout.colourType = body[9];
    }
    layout.transparency |= type == "tRNS";
    if (type == "IDAT") {
      ++layout.idatChunks;
      // IDAT bodies are joined, because a single zlib stream may be split across several chunks.
      data.insert(data.end(), body, body + n);
    }
    at += 12 + n;
  }
  // Samples per pixel: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1 for grey and palette.
  const int samples = layout.colourType == 2 ? 3 : layout.colourType == 4 ? 2 : layout.colourType == 6 ? 4 : 1;
  // Row bytes are rounded up to whole bytes; a 37-pixel 1-bit grey row takes (37 + 7) / 8 = 5.
  // Every row is stored with one extra leading filter byte.
  const std::size_t rowBytes = (std::size_t(width) * samples * layout.depth + 7) / 8;
  std::vector<std::uint8_t> raw((rowBytes + 1) * height);
  uLongf size = raw.size();
  uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size()));
  // The first byte of each inflated row is its filter type, and the set gathers the distinct
  // types.
  for (std::uint32_t y = 0; y < height; ++y) layout.filters.insert(raw[y * (rowBytes + 1)]);
  return layout;
}

// Returns "decoded" when decodePng accepts the file, or the PrintError text; any other exception
// escapes to the test.
std::string failure(const std::vector<std::uint8_t>& png) {
  try {
    decodePng(png);
    return "decoded";
  } catch (const PrintError& e) {
    return e.what();
  }
}

} // namespace

TEST(DecodePng, PixelsEqualImageMagicksForEveryColourTypeAndFilter) {
  TempFolder folder;
  const std::string eight = "-depth 8 -define png:bit-depth=8 ";
  struct Case {
    const char* what;
    std::string args;
    int colourType, depth;
    std::string format = "";
  };
  // The palette case relies on the "PNG8:" output prefix, and its transparent background makes a
  // tRNS chunk. The noisy 300×200 plasma case is big and varied enough to split the data over
  // several IDAT chunks and use all five row filters.
  const std::vector<Case> cases{
      {"grey", "-size 37x23 gradient:white-black " + eight + "-define png:color-type=0", 0, 8},
      {"RGB", "-seed 7 -size 37x23 plasma: " + eight + "-define png:color-type=2", 2, 8},
      {"palette with tRNS", "-size 37x23 xc:none -fill red -draw 'rectangle 0,0 15,22' -fill '#0000ff' -draw 'rectangle 16,0 36,11' " + eight, 3, 8, "PNG8:"},
      {"grey and alpha", "-size 37x23 gradient:'#ffffffff-#00000040' -colorspace gray " + eight + "-define png:color-type=4", 4, 8},
      {"RGBA", "-size 37x23 gradient:'rgba(255,0,0,1)-rgba(0,0,255,0.2)' " + eight + "-define png:color-type=6", 6, 8},
      {"all filters, several IDAT chunks", "-seed 3 -size 300x200 plasma: +noise Random " + eight + "-define png:color-type=2", 2, 8},
      {"1-bit grey", "-size 37x23 pattern:checkerboard -define png:bit-depth=1 -define png:color-type=0", 0, 1},
      {"2-bit grey", "-size 37x23 gradient:white-black -colorspace gray -posterize 4 -define png:bit-depth=2 -define png:color-type=0", 0, 2},
      {"4-bit palette", "-seed 7 -size 37x23 plasma: -colors 12 -define png:bit-depth=4 -define png:color-type=3", 3, 4},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto png = magick(folder, c.args, "fixture" + std::to_string(i) + ".png", c.format);
    ASSERT_FALSE(png.empty()) << c.what;
    const Layout layout = layoutOf(png);
    ASSERT_EQ(layout.colourType, c.colourType) << c.what;
    ASSERT_EQ(layout.depth, c.depth) << c.what;
    // Only the 8-bit palette case is drawn on a transparent background, so only it must carry
    // tRNS.
    if (c.colourType == 3 && c.depth == 8) {
      ASSERT_TRUE(layout.transparency) << c.what;
    }
    // Index 5 is the "all filters" case, and it is found by position, so reordering the list would
    // move these checks onto another fixture.
    if (i == 5) {
      ASSERT_GT(layout.idatChunks, 1);
      ASSERT_EQ(layout.filters, (std::set<int>{0, 1, 2, 3, 4}));
    }
    const auto image = decodePng(png);
    const auto reference = magickRgba(folder, png);
    ASSERT_EQ(image.rgba.size(), reference.size()) << c.what;
    // The whole pixel vectors are compared with `==`, so a mismatch reports the case name instead
    // of thousands of samples.
    EXPECT_TRUE(image.rgba == reference) << c.what;
  }
}

TEST(DecodePng, RefusesWhatItDoesNotPrint) {
  TempFolder folder;
  const auto deep = magick(folder, "-seed 7 -size 20x10 plasma: -depth 16 -define png:bit-depth=16", "deep.png");
  const auto interlaced = magick(folder, "-seed 7 -size 20x10 plasma: -depth 8 -interlace PNG", "interlaced.png");
  ASSERT_EQ(layoutOf(deep).depth, 16);
  EXPECT_EQ(failure(deep), "PNG bit derinliği 16 desteklenmiyor");
  EXPECT_EQ(failure(interlaced), "Taramalı (interlaced) PNG desteklenmiyor");

  // The filter byte 0 plus three samples make a complete 1×1 8-bit RGB image, and the cases below
  // change one thing at a time.
  const std::vector<std::uint8_t> row{0, 1, 2, 3};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> png;
    const char* message;
  };
  auto truncated = handMadePng(1, 1, 8, 2, row);
  // IEND takes 12 bytes, so dropping 20 also removes IDAT's CRC and the last 4 bytes of its body,
  // and IDAT's stated length then runs past the end of the file.
  truncated.resize(truncated.size() - 20);
  // Colour type 5 does not exist, and RGB cannot be 4-bit. "too many pixels" holds only one row,
  // yet it is refused as too large rather than as damaged. In "not zlib", 8 + 25 + 8 is the
  // signature plus the whole 13-byte IHDR chunk plus IDAT's length and type, which makes it the
  // first byte of the zlib stream.
  const std::vector<Case> cases{
      {"no signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "PNG değil"},
      {"empty", {}, "PNG değil"},
      {"colour type 5", handMadePng(1, 1, 8, 5, row), "PNG renk tipi 5 desteklenmiyor"},
      {"4-bit RGB", handMadePng(1, 1, 4, 2, row), "PNG bit derinliği 4 desteklenmiyor"},
      {"filter byte 5", handMadePng(1, 1, 8, 2, {5, 1, 2, 3}), "PNG bozuk."},
      {"a row too few", handMadePng(1, 2, 8, 2, row), "PNG bozuk."},
      {"a byte too many", handMadePng(1, 1, 8, 2, {0, 1, 2, 3, 4}), "PNG bozuk."},
      {"chunk longer than the file", truncated, "PNG bozuk."},
      {"zero width", handMadePng(0, 1, 8, 2, row), "PNG bozuk."},
      {"too many pixels", handMadePng(65536, 65536, 8, 0, row), "PNG çok büyük."},
      {"not zlib", [&] { auto p = handMadePng(1, 1, 8, 2, row); p[8 + 25 + 8] ^= 0xff; return p; }(), "PNG bozuk."},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.png), c.message) << c.what;
}

// The palette and tRNS tables each hold one entry and the two pixels use indexes 0 and 1. Index 0
// maps to (10, 20, 30, 128), while index 1 lies past both tables and comes out black and opaque.
TEST(DecodePng, PaletteIndexesPastTheTablesGiveBlackAndOpaque) {
  std::vector<std::uint8_t> png{137, 80, 78, 71, 13, 10, 26, 10};
  // The IHDR declares width 2, height 1, depth 8 and colour type 3 (palette).
  appendChunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0});
  appendChunk(png, "PLTE", {10, 20, 30});
  appendChunk(png, "tRNS", {128});
  appendChunk(png, "IDAT", deflated({0, 0, 1}));
  appendChunk(png, "IEND", {});
  EXPECT_EQ(decodePng(png).rgba, (std::vector<std::uint8_t>{10, 20, 30, 128, 0, 0, 0, 255}));
}
