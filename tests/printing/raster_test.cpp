/*
 * Checks the raster path that turns RGBA pictures and print documents into printer bitmaps: the
 * black/white decision per pixel, ESC/POS raster bands, shrinking and margin fitting, the refusal
 * of zero sizes with PrintError, and the layout of document elements on a character grid. Small
 * helpers build solid pictures, sample single pixels and read QR codes back through the external
 * zbarimg scanner.
 */
#include "printing/doc_bitmap.h"
#include "printing/print_error.h"
#include "printing/raster.h"

#include "printing/png_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>

using namespace kuvel::printing;
using namespace kuvel::printing::test;

namespace {

// Builds a width × height picture where every pixel is the same RGBA value; the pixel count is
// computed in size_t so large sizes do not wrap in 32 bits.
RgbaImage solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour) {
  RgbaImage image{width, height, {}};
  for (std::size_t i = 0; i < std::size_t(width) * height; ++i) image.rgba.insert(image.rgba.end(), colour.begin(), colour.end());
  return image;
}

// Judges a pixel only by its red byte (the first of four), with rows width × 4 bytes apart; this
// is enough for the grey and black pictures these tests render.
bool dark(const RgbaImage& image, std::uint32_t x, std::uint32_t y) { return image.rgba[(std::size_t(y) * image.width + x) * 4] < 128; }

// Returns true only when the work throws PrintError; a normal return gives false, and any other
// exception escapes to the test.
bool refused(const std::function<void()>& work) {
  try {
    work();
  } catch (const PrintError&) {
    return true;
  }
  return false;
}

// Writes the picture as a binary PGM of its red bytes, runs zbarimg on it and returns what it
// printed; the result is empty when the scanner cannot be started or finds no code. The fixed file
// name means each call overwrites the previous picture.
std::string zbarRead(const TempFolder& folder, const RgbaImage& image) {
  const auto file = folder.path() / "doc.pgm";
  {
    // The enclosing block closes the stream, so the file is complete on disk before zbarimg opens
    // it.
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << image.width << ' ' << image.height << "\n255\n";
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) out.put(static_cast<char>(image.rgba[i]));
  }
  std::string text;
  if (FILE* pipe = popen(("zbarimg --raw -q '" + file.string() + "' 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    while (auto n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
  }
  // zbarimg ends its output with a newline, which is not part of the encoded data.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

} // namespace

// Alpha is laid over white paper before the threshold: fully transparent black reads as white,
// while black at alpha 200 stays black.
TEST(BlackAndWhite, FollowsLuminanceOverWhitePaper) {
  EXPECT_TRUE(isBlack(std::array<std::uint8_t, 4>{128, 128, 128, 255}.data()));
  EXPECT_FALSE(isBlack(std::array<std::uint8_t, 4>{170, 170, 170, 255}.data()));
  EXPECT_FALSE(isBlack(std::array<std::uint8_t, 4>{0, 0, 0, 0}.data()));
  EXPECT_TRUE(isBlack(std::array<std::uint8_t, 4>{0, 0, 0, 200}.data()));
  EXPECT_TRUE(isBlack(std::array<std::uint8_t, 4>{255, 0, 0, 255}.data())); // red: 76
}

// 600 rows of 20 black dots must arrive as bands of 255, 255 and 90 rows, each with an eight-byte
// header and three bytes per row.
TEST(RasterImage, SendsBandsOfAtMost255Rows) {
  const auto bytes = rasterImage(solid(20, 600, {0, 0, 0, 255}));
  std::vector<int> bands;
  // Offset 2 skips the two-byte prefix (27, '@') that opens the output.
  std::size_t at = 2;
  ASSERT_EQ(bytes[0], 27);
  while (bytes[at] == 29) {
    ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + 6), (std::vector<std::uint8_t>{29, 'v', '0', 0, 3, 0}));
    // The row count is little-endian: the low byte comes first.
    const int rows = bytes[at + 6] | bytes[at + 7] << 8;
    bands.push_back(rows);
    EXPECT_EQ(bytes[at + 8], 0xff);
    EXPECT_EQ(bytes[at + 8 + 2], 0xf0); // 20 dots: the last byte's low 4 bits are past the picture
    // Skip the eight header bytes plus three bytes for each row, landing on the next band or on
    // the trailer.
    at += 8 + 3 * rows;
  }
  EXPECT_EQ(bands, (std::vector<int>{255, 255, 90}));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.end()), (std::vector<std::uint8_t>{27, 'd', 4, 29, 'V', 66, 0}));
  // With the third option false, the output ends after 27, 'd', 4 and lacks the four bytes that
  // follow it in the default trailer.
  const auto uncut = rasterImage(solid(8, 1, {255, 255, 255, 255}), {576, 160, false});
  EXPECT_EQ(uncut, (Bytes{27, '@', 29, 'v', '0', 0, 1, 0, 1, 0, 0, 27, 'd', 4}));
}

// 1152 dots is twice 576, so both sides halve: 576 × 50 with 72 bytes per row. Byte 35 covers dots
// 280–287, taken from the white left half; byte 36 covers dots 288–295, from source column 576
// onwards, which is black.
TEST(RasterImage, ShrinksWidePicturesAndKeepsNarrowOnesFlushLeft) {
  auto wide = solid(1152, 100, {255, 255, 255, 255});
  for (std::uint32_t y = 0; y < 100; ++y)
    for (std::uint32_t x = 576; x < 1152; ++x) wide.rgba[(y * 1152 + x) * 4] = wide.rgba[(y * 1152 + x) * 4 + 1] = wide.rgba[(y * 1152 + x) * 4 + 2] = 0;
  const auto shrunk = monoBits(wide, 576u);
  EXPECT_EQ(shrunk.width, 576u);
  EXPECT_EQ(shrunk.height, 50u);
  EXPECT_EQ(shrunk.bits.size(), 72u * 50);
  EXPECT_EQ(shrunk.bits[35], 0x00);
  EXPECT_EQ(shrunk.bits[36], 0xff);

  // A 33-dot picture keeps its width instead of being stretched; here each row takes eight bytes,
  // dot 33 is the high bit of the fifth, and the rest stay white.
  const auto narrow = monoBits(solid(33, 2, {0, 0, 0, 255}), 576u);
  EXPECT_EQ(narrow.width, 33u);
  EXPECT_EQ(narrow.bits, (std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 0x80, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x80, 0, 0, 0}));
}

// With 24-dot margins on 576 dots the picture fills 528 dots, columns 24 to 551, and its height
// scales by 528/100. Black at alpha 128 becomes grey 127 over white, with opaque alpha.
TEST(FitToMargins, FillsThePaperBetweenTheMarginsOverWhite) {
  const auto fitted = fitToMargins(solid(100, 10, {0, 0, 0, 128}), 24, 576);
  EXPECT_EQ(fitted.width, 576u);
  EXPECT_EQ(fitted.height, 53u); // 10 × 528 / 100, rounded
  auto at = [&](std::uint32_t x, std::uint32_t y) { return std::vector<std::uint8_t>(&fitted.rgba[(y * 576 + x) * 4], &fitted.rgba[(y * 576 + x) * 4 + 4]); };
  EXPECT_EQ(at(23, 5), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(at(24, 5), (std::vector<std::uint8_t>{127, 127, 127, 255}));
  EXPECT_EQ(at(551, 52), (std::vector<std::uint8_t>{127, 127, 127, 255}));
  EXPECT_EQ(at(552, 5), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  // A zero margin returns the pixels unchanged; even an alpha of 4 is not composited.
  EXPECT_EQ(fitToMargins(solid(3, 3, {1, 2, 3, 4}), 0, 576).rgba, solid(3, 3, {1, 2, 3, 4}).rgba);
  EXPECT_EQ(fitToMargins(solid(3, 3, {0, 0, 0, 255}), 400, 576).width, 576u); // margins wider than the paper
}

// Every zero or inconsistent size ends in PrintError instead of a division: an empty picture, a
// zero first option, an RGBA buffer shorter than 4 × 4 × 4, a zero target width, and geometries
// with zero dots or zero columns, or 10 dots for 48 columns.
TEST(Raster, ZeroSizesAreRefusedNotDividedBy) {
  const auto picture = solid(4, 4, {0, 0, 0, 255});
  EXPECT_TRUE(refused([] { rasterImage(RgbaImage{}); }));
  EXPECT_TRUE(refused([&] { rasterImage(picture, {0}); }));
  EXPECT_TRUE(refused([&] { rasterImage(RgbaImage{4, 4, {1, 2, 3}}); }));
  EXPECT_TRUE(refused([&] { monoBits(picture, 0u); }));
  EXPECT_TRUE(refused([] { monoBits(RgbaImage{0, 5, {}}); }));
  EXPECT_TRUE(refused([&] { fitToMargins(picture, 3, 0); }));
  EXPECT_TRUE(refused([] { fitToMargins(RgbaImage{5, 0, {}}, 3, 576); }));
  EXPECT_TRUE(refused([] { renderDocBitmap({TextElement{"a"}}, {576, 0, 24}); }));
  EXPECT_TRUE(refused([] { renderDocBitmap({TextElement{"a"}}, {0, 48, 24}); }));
  EXPECT_TRUE(refused([] { renderDocBitmap({TextElement{"a"}}, {10, 48, 0}); }));
}

TEST(RenderDocBitmap, LaysRowsOutOnTheCharacterGrid) {
  // 576 dots, 24-dot margins and 48 columns: 11-dot cells, 20-pixel letters, 23-pixel lines.
  const RasterGeometry geometry{576, 48, 24};
  // An empty document still yields one 23-pixel line.
  EXPECT_EQ(renderDocBitmap({}, geometry).height, 23u);
  // "a" takes one line, the HUGE "b" three, the feed two, and the cut and drawer one between them,
  // giving 7 × 23.
  EXPECT_EQ(renderDocBitmap({TextElement{"a"}, TextElement{"b", Align::LEFT, false, TextSize::HUGE}, FeedElement{2}, CutElement{}, DrawerElement{}}, geometry).height,
            23u * (1 + 3 + 2 + 1));

  // The "=" rule must run from within four dots of the left margin (24) to within four dots of the
  // right one (551).
  const auto rule = renderDocBitmap({RuleElement{"="}}, geometry);
  std::uint32_t left = 576, right = 0;
  for (std::uint32_t y = 0; y < rule.height; ++y)
    for (std::uint32_t x = 0; x < 576; ++x)
      if (dark(rule, x, y)) left = std::min(left, x), right = std::max(right, x);
  EXPECT_GE(left, 24u);
  EXPECT_LE(left, 27u);
  EXPECT_LE(right, 551u);
  EXPECT_GE(right, 548u);

  const auto inverted = renderDocBitmap({TextElement{"İptal", Align::CENTER, true, TextSize::NORMAL, true}}, geometry);
  // " İptal " centred in 48 cells: 21 leading spaces, then the black box for the 6 cells after them.
  EXPECT_TRUE(dark(inverted, 24 + 21 * 11 + 2, 19));
  EXPECT_TRUE(dark(inverted, 24 + 26 * 11 + 5, 10)); // the closing space
  EXPECT_FALSE(dark(inverted, 24 + 21 * 11 - 3, 10));
  EXPECT_FALSE(dark(inverted, 24 + 27 * 11 + 3, 10));
  // Cell 24 inside the box is still light at y = 1, so the inverted box does not cover the line's
  // top rows.
  EXPECT_FALSE(dark(inverted, 24 + 24 * 11, 1));
}

// Each text, including digits and non-ASCII UTF-8, must survive rendering at two paper widths and
// decode back exactly. The test depends on zbarimg being installed: without it zbarRead returns
// "".
TEST(RenderDocBitmap, QrCodesReadBackWithAScanner) {
  TempFolder folder;
  for (const std::string data : {"https://kuvel.example/ode?t=Q1w2E3r4T5y6", "4242424242", "Çay 2 × 30,00 ₺"}) {
    const PrintDoc doc{TextElement{"Kasada ödeyin", Align::CENTER}, QrElement{data, 6}, TextElement{"Teşekkürler"}};
    EXPECT_EQ(zbarRead(folder, renderDocBitmap(doc, {576, 48, 24})), data);
    EXPECT_EQ(zbarRead(folder, renderDocBitmap(doc, {384, 32, 24})), data);
  }
}

// 5000 bytes fit no QR symbol; the element still takes two 23-pixel lines, and every byte, alpha
// included, stays 255.
TEST(RenderDocBitmap, QrTooLongForAnySymbolLeavesAnEmptyLine) {
  const auto image = renderDocBitmap({QrElement{std::string(5000, 'x')}}, {576, 48, 24});
  EXPECT_EQ(image.height, 46u);
  EXPECT_EQ(std::count(image.rgba.begin(), image.rgba.end(), 255), std::ptrdiff_t(image.rgba.size()));
}
