// bench_printing: a long receipt drawn as a picture and turned into raster bytes (576 × 3,000 dots,
// goal 30 ms), a receipt picture of 576 × 2,000 decoded from PNG (goal 15 ms), and a 60-line order
// slip rendered from its built-in template and encoded as ESC/POS (goal 1 ms).
#include "printing/builtin_templates.h"
#include "printing/doc_bitmap.h"
#include "printing/escpos.h"
#include "printing/png.h"
#include "printing/raster.h"
#include "printing/slip_samples.h"
#include "printing/template_render.h"

#include <boost/json/value.hpp>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace kuvel::printing;
using Stopwatch = std::chrono::steady_clock;

namespace {

// A receipt with `lines` item lines between a header and a QR footer.
PrintDoc receipt(int lines) {
  PrintDoc doc{TextElement{"KUVEL KADIKÖY", Align::CENTER, true, TextSize::DOUBLE}, TextElement{"Sipariş 4217 · Paket", Align::CENTER},
               RuleElement{"="}};
  for (int i = 0; i < lines; ++i) {
    // Each line shows one to three of an item. Every fifth line, starting with the first, adds a
    // note, so 50 lines make 60 elements.
    doc.push_back(ColumnsElement{std::to_string(1 + i % 3) + " x Izgara köfte porsiyon " + std::to_string(i), std::to_string(100 + i) + ",50"});
    if (i % 5 == 0) doc.push_back(TextElement{"   Not: soğansız, acısız; ekmek yanında"});
  }
  doc.insert(doc.end(), {RuleElement{"-"}, ColumnsElement{"TOPLAM", "12.345,00", std::nullopt, true, TextSize::DOUBLE},
                         QrElement{"https://kuvel.example/r/0193b2c0-0000-7000-8000-000000004217", 6}, FeedElement{2}, CutElement{}});
  return doc;
}

// The sample order slip with `lines` items, every third with two modifiers and every fifth with a note.
boost::json::value orderWithItems(int lines) {
  // The code starts from the sample record and replaces its item list with a fresh array.
  boost::json::value data = sampleRecord(SlipType::ORDER_SLIP);
  auto& items = data.as_object()["items"].emplace_array();
  for (int i = 0; i < lines; ++i) {
    boost::json::array modifiers;
    // Every third item, starting at item 0, gets two modifiers, and every fifth gets a note. The
    // rest get an empty array and a null note.
    if (i % 3 == 0) modifiers = {"Büyük boy", "Acılı sos"};
    items.push_back(boost::json::object{{"qty", 1 + i % 3}, {"name", "Izgara köfte porsiyon " + std::to_string(i)}, {"modifiers", modifiers},
                                        {"total", 10050 + i}, {"price", 10050 + i},
                                        {"note", i % 5 == 0 ? boost::json::value("soğansız, ekmek yanında") : boost::json::value(nullptr)}});
  }
  return data;
}

// The picture as an 8-bit RGB PNG whose rows cycle through the five filters, as adaptive encoders do.
std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
  const std::size_t rowBytes = std::size_t(image.width) * 3;
  std::vector<std::uint8_t> raw, previous(rowBytes, 0), row(rowBytes);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // The alpha byte of each pixel is dropped to fill one RGB row.
    for (std::size_t i = 0; i < image.width; ++i) std::copy_n(&image.rgba[(y * std::size_t(image.width) + i) * 4], 3, &row[i * 3]);
    // Row y uses filter y mod 5, so rows cycle through PNG's None, Sub, Up, Average and Paeth
    // filters.
    const int filter = static_cast<int>(y % 5);
    raw.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // For byte i, a is the same channel one pixel to the left, b is the byte above and c is the
      // byte above-left. Bytes outside the picture count as zero, and the first row sees an
      // all-zero previous row.
      const int a = i >= 3 ? row[i - 3] : 0, b = previous[i], c = i >= 3 ? previous[i - 3] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      // Subtracting the prediction in uint8 wraps modulo 256, which is how PNG stores filtered
      // bytes.
      raw.push_back(static_cast<std::uint8_t>(row[i] - predicted[filter]));
    }
    previous = row;
  }
  // compressBound gives room for the worst case. zlib's compress writes the zlib stream that IDAT
  // holds, and `size` shrinks to the bytes actually written.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> data(size);
  compress(data.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  data.resize(size);

  std::vector<std::uint8_t> png{137, 80, 78, 71, 13, 10, 26, 10};
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    // Chunk lengths are stored big-endian, most significant byte first.
    png.insert(png.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    png.insert(png.end(), 4, 0); // the decoder does not read checksums
  };
  const std::uint32_t w = image.width, h = image.height;
  // Width and height are followed by bit depth 8, colour type 2 for RGB, and zero for the
  // compression, filter and interlace methods.
  chunk("IHDR", {std::uint8_t(w >> 24), std::uint8_t(w >> 16), std::uint8_t(w >> 8), std::uint8_t(w), std::uint8_t(h >> 24), std::uint8_t(h >> 16),
                 std::uint8_t(h >> 8), std::uint8_t(h), 8, 2, 0, 0, 0});
  chunk("IDAT", data);
  chunk("IEND", {});
  return png;
}

// The fastest of `rounds` runs in milliseconds: other work on the machine only ever adds time.
double measure(int rounds, const std::function<void()>& run) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Stopwatch::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count());
  }
  return best;
}

void report(const char* what, double value, double goal) {
  std::printf("%-52s %8.3f ms   goal <= %g ms   %s\n", what, value, goal, value <= goal ? "ok" : "OVER");
}

volatile std::size_t sink;

} // namespace

int main() {
  const RasterGeometry geometry{576, 48, 24};
  // The loop below adds a line while a receipt one line longer still fits in 3,000 dots, so
  // `lines` ends as the longest receipt that fits.
  int lines = 1;
  while (renderDocBitmap(receipt(lines + 1), geometry).height <= 3000) ++lines;
  const PrintDoc doc = receipt(lines);
  const RgbaImage drawn = renderDocBitmap(doc, geometry);
  std::printf("document: %zu elements, %u x %u dots\n", doc.size(), drawn.width, drawn.height);
  report("draw the document (renderDocBitmap)", measure(20, [&] { sink = renderDocBitmap(doc, geometry).rgba.size(); }), 30);
  report("draw it and make raster bytes (IMAGE mode)", measure(20, [&] { sink = rasterImage(renderDocBitmap(doc, geometry), {576}).size(); }), 30);

  // Cutting the copy to 2,000 rows means resizing its pixels to 576 × 2,000 × 4 bytes, four per
  // pixel, which keeps the top of the drawing.
  RgbaImage picture = drawn;
  picture.height = 2000;
  picture.rgba.resize(std::size_t(576) * 2000 * 4);
  const auto png = encodePng(picture);
  std::printf("receipt picture: 576 x 2000, RGB PNG of %zu bytes\n", png.size());
  report("decode the receipt PNG (decodePng)", measure(20, [&] { sink = decodePng(png).rgba.size(); }), 15);

  const boost::json::value order = orderWithItems(60);
  const auto slip = builtinTemplate(SlipType::ORDER_SLIP);
  auto renderAndEncode = [&] { return encodeEscPos(renderTemplate(slip, order), {48, CodePage::CP857, std::nullopt}); };
  // One untimed call gives the byte count printed here before timing starts.
  std::printf("order slip: 60 items, %zu ESC/POS bytes\n", renderAndEncode().size());
  report("render and encode a 60-line receipt from its template", measure(200, [&] { sink = renderAndEncode().size(); }), 1);
  return 0;
}
