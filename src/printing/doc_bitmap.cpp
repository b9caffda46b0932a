/*
 * Renders a PrintDoc into an RGBA picture in two passes. First, each element becomes Row records
 * with a kind, UTF-32 text and a pixel height, using the same wrapping and column layout as the
 * ESC/POS encoder. Then the summed height sizes a white Canvas, and the rows are painted from top
 * to bottom. Text goes through per-thread FreeType faces wrapped in Typeface objects, which scale
 * letters to the grid cell and cache rendered glyphs; one Typeface serves each bold flag and
 * size-factor combination for one call. QR symbols are encoded while the rows are built and are
 * filled module by module, centred on the paper.
 */
#include "printing/doc_bitmap.h"

#include "printing/layout.h"
#include "printing/print_error.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <qrcodegen.hpp>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace kuvel::printing {
namespace {

constexpr const char* regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
// Larger canvases are refused rather than attempted: 576 dots by over 100,000 rows.
constexpr std::uint64_t maxCanvasPixels = std::uint64_t{1} << 26;

[[noreturn]] void cannotDraw() { throw PrintError("Bu cihazda fiş görüntüsü çizilemiyor."); }

// FreeType and the two faces, loaded once per thread.
struct Fonts {
  FT_Library library = nullptr;
  FT_Face regular = nullptr, bold = nullptr;

  // A failed step leaves its member null. A missing bold face falls back to the regular one, so
  // only a missing regular face makes fonts() throw. The destructor frees bold only when it is a
  // separate face.
  Fonts() {
    if (FT_Init_FreeType(&library) != 0) return;
    if (FT_New_Face(library, regularFont, 0, &regular) != 0) regular = nullptr;
    if (FT_New_Face(library, boldFont, 0, &bold) != 0) bold = regular;
  }
  ~Fonts() {
    if (bold && bold != regular) FT_Done_Face(bold);
    if (regular) FT_Done_Face(regular);
    if (library) FT_Done_FreeType(library);
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
};

Fonts& fonts() {
  // The object is thread_local, so a failed load is kept for the thread's lifetime and every later
  // call on that thread throws without retrying.
  thread_local Fonts loaded;
  if (!loaded.regular) cannotDraw();
  return loaded;
}

struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;
};

// One face at one size: letters scaled so that each fills a cell of `cell` dots horizontally, at
// `height` pixels vertically.
class Typeface {
public:
  // The horizontal size is chosen so that the unscaled advance of '0' becomes exactly `cell` dots.
  // For example, fontSize 22, cell 11.5 and an advance of 0.6 em (13.2 dots) give 22 × 11.5 / 13.2
  // ≈ 19.17, stored as 1227 in 26.6 units. Without a usable advance, the width equals the cell.
  // The ascent is the ascender's share of ascender plus descender, or 0.8 when both are zero.
  Typeface(FT_Face face, double fontSize, double cell, int heightFactor) : face_(face) {
    double advance = 0;
    if (FT_Load_Char(face, '0', FT_LOAD_NO_SCALE) == 0 && face->units_per_EM > 0)
      advance = double(face->glyph->advance.x) / face->units_per_EM * fontSize;
    width26_ = std::lround(fontSize * (advance > 0 ? cell / advance : cell / fontSize) * 64);
    height26_ = std::lround(fontSize * heightFactor * 64);
    const double ascent = face->ascender, descent = -double(face->descender);
    ascent_ = static_cast<int>(std::lround(fontSize * heightFactor * (ascent + descent > 0 ? ascent / (ascent + descent) : 0.8)));
  }

  int ascent() const { return ascent_; }

  const Glyph& glyph(char32_t c) {
    auto [it, added] = glyphs_.try_emplace(c);
    if (!added) return it->second;
    // The size is set on every cache miss because the face is shared by Typefaces of other sizes.
    // A character that fails to load stays cached as an empty glyph, so it draws nothing and is
    // not retried.
    FT_Set_Char_Size(face_, width26_, height26_, 72, 72);
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return it->second;
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    Glyph& g = it->second;
    g.left = face_->glyph->bitmap_left;
    g.top = face_->glyph->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.rows = static_cast<int>(bitmap.rows);
    g.coverage.resize(std::size_t(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y)
      std::copy_n(bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch, g.width, g.coverage.begin() + std::ptrdiff_t(y) * g.width);
    return g;
  }

private:
  FT_Face face_;
  FT_F26Dot6 width26_ = 0, height26_ = 0;
  int ascent_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

struct Row {
  enum Kind { TEXT, BLANK, QR } kind = TEXT;
  std::u32string text;
  bool bold = false, invert = false;
  TextSize size = TextSize::NORMAL;
  int height = 0;
  std::optional<qrcodegen::QrCode> qr;
};

std::u32string utf32(std::string_view utf8) {
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  std::u32string out(static_cast<std::size_t>(text.countChar32()), U'\0');
  UErrorCode status = U_ZERO_ERROR;
  text.toUTF32(reinterpret_cast<UChar32*>(out.data()), static_cast<std::int32_t>(out.size()), status);
  return out;
}

std::optional<qrcodegen::QrCode> qrSymbol(const std::string& data) {
  using qrcodegen::QrCode;
  try {
    // Data without NUL bytes goes through encodeText, which can choose a more compact mode. Data
    // containing NUL cannot pass as a C string, so it is encoded as bytes.
    if (data.find('\0') == std::string::npos) return QrCode::encodeText(data.c_str(), QrCode::Ecc::MEDIUM);
    return QrCode::encodeBinary(std::vector<std::uint8_t>(data.begin(), data.end()), QrCode::Ecc::MEDIUM);
  } catch (const qrcodegen::data_too_long&) {
    return std::nullopt;
  }
}

class Canvas {
public:
  Canvas(int width, int height) : image_{std::uint32_t(width), std::uint32_t(height), std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255)} {}

  void fill(int x0, int y0, int width, int height, std::uint8_t value) {
    // The box is clipped on all four sides. Only RGB is written, so alpha stays 255.
    const int x1 = std::min<int>(x0 + width, image_.width), y1 = std::min<int>(y0 + height, image_.height);
    for (int y = std::max(0, y0); y < y1; ++y)
      for (int x = std::max(0, x0); x < x1; ++x) std::fill_n(at(x, y), 3, value);
  }

  // Dark letters darken, light letters (on a black box) lighten.
  void draw(const Glyph& g, int x0, int y0, bool light) {
    for (int y = 0; y < g.rows; ++y) {
      const int py = y0 + y;
      if (py < 0 || py >= int(image_.height)) continue;
      for (int x = 0; x < g.width; ++x) {
        const int px = x0 + x;
        if (px < 0 || px >= int(image_.width)) continue;
        const std::uint8_t c = g.coverage[std::size_t(y) * g.width + x];
        std::uint8_t* p = at(px, py);
        // Coverage 200 gives 55 for dark text, kept with min, and 200 for light text, kept with
        // max. Overlapping glyphs and the black box therefore never lighten dark ink or darken
        // light ink.
        const std::uint8_t value = light ? c : std::uint8_t(255 - c);
        for (int k = 0; k < 3; ++k) p[k] = light ? std::max(p[k], value) : std::min(p[k], value);
      }
    }
  }

  RgbaImage take() { return std::move(image_); }

private:
  std::uint8_t* at(int x, int y) { return image_.rgba.data() + (std::size_t(y) * image_.width + x) * 4; }
  RgbaImage image_;
};

} // namespace

RgbaImage renderDocBitmap(const PrintDoc& doc, const RasterGeometry& geometry) {
  const int dots = geometry.paperDots, columns = geometry.columns;
  if (dots <= 0 || columns <= 0 || !std::isfinite(geometry.marginDots)) throw PrintError("Fiş görüntüsünün ölçüleri geçersiz.");
  // The margin is clamped to -1..dots, rounded, then held to 0..dots/4. With 576 dots, 24 stays
  // 24, 500 becomes 144 and -0.4 becomes 0.
  const int margin = std::max(0, std::min<int>(dots / 4, static_cast<int>(std::lround(std::clamp(geometry.marginDots, -1.0, double(dots))))));
  // Columns get equal, usually fractional, shares of the printable width. For example, 576 dots,
  // margin 24 and 48 columns give 11.5 dots; the font is then lround(20.7) = 21 and the line
  // height lround(24.15) = 24.
  const double cell = double(dots - 2 * margin) / columns;
  const int fontSize = static_cast<int>(std::lround(cell * 1.8));
  const int lineHeight = static_cast<int>(std::lround(fontSize * 1.15));
  if (fontSize < 1) throw PrintError("Fiş görüntüsünün ölçüleri geçersiz.");

  std::vector<Row> rows;
  auto textRow = [&](std::string_view line, bool bold, TextSize size, bool invert) {
    rows.push_back({Row::TEXT, utf32(line), bold, invert, size, lineHeight * heightFactor(size), std::nullopt});
  };
  for (const auto& element : doc) {
    if (const auto* text = std::get_if<TextElement>(&element)) {
      const int cells = usableWidth(columns, text->size);
      // Inverted text wraps two cells narrower and is padded with a space on each side. The line
      // is aligned here, inside the usable width, while ESC/POS leaves alignment to the printer.
      for (const auto& line : wrapText(text->text, text->invert ? cells - 2 : cells))
        textRow(alignLine(text->invert ? ' ' + line + ' ' : line, cells, text->align), text->bold, text->size, text->invert);
    } else if (const auto* cols = std::get_if<ColumnsElement>(&element)) {
      for (const auto& line : layoutColumns(cols->left, cols->right, usableWidth(columns, cols->size), cols->middle.value_or("")))
        textRow(line, cols->bold, cols->size, false);
    } else if (const auto* rule = std::get_if<RuleElement>(&element)) {
      textRow(ruleLine(rule->character, columns), false, TextSize::NORMAL, false);
    } else if (const auto* qr = std::get_if<QrElement>(&element)) {
      Row row{Row::QR, {}, false, false, TextSize::NORMAL, lineHeight, qrSymbol(qr->data)};
      // The row holds the symbol plus two modules of quiet zone on each side, capped at the paper
      // width. A 25-module symbol at module size 4 is 29 × 4 = 116 dots.
      if (row.qr) row.height = std::min(dots, (row.qr->getSize() + 4) * clampedModuleSize(qr->size));
      rows.push_back(std::move(row));
    } else if (const auto* feed = std::get_if<FeedElement>(&element)) {
      rows.push_back({Row::BLANK, {}, false, false, TextSize::NORMAL, lineHeight * clampedFeedLines(feed->lines), std::nullopt});
    }
  }

  // Starting at one line height gives the spare bottom line. The sum is 64-bit so it is checked
  // before anything is allocated.
  std::uint64_t height = lineHeight;
  for (const auto& row : rows) height += row.height;
  if (height * std::uint64_t(dots) > maxCanvasPixels) throw PrintError("Fiş görüntüsü çok uzun.");
  Canvas canvas(dots, static_cast<int>(std::max<std::uint64_t>(1, height)));

  // Fonts are loaded only after the size checks, so an oversized document reports its own error
  // even where fonts are missing.
  Fonts& faces = fonts();
  std::map<std::tuple<bool, int, int>, Typeface> typefaces;
  auto typeface = [&](bool bold, TextSize size) -> Typeface& {
    const auto key = std::make_tuple(bold, widthFactor(size), heightFactor(size));
    auto it = typefaces.find(key);
    if (it == typefaces.end())
      it = typefaces.try_emplace(key, bold ? faces.bold : faces.regular, fontSize, cell * widthFactor(size), heightFactor(size)).first;
    return it->second;
  };

  int top = 0;
  for (const auto& row : rows) {
    if (row.kind == Row::TEXT) {
      const double width = cell * widthFactor(row.size);
      if (row.invert) {
        // The black box starts at the first non-space cell, so alignment padding stays white. It
        // runs to the end of the row text and is inset 2 pixels top and bottom so that stacked
        // inverted lines stay apart.
        const auto lead = row.text.find_first_not_of(U' ');
        if (lead != std::u32string::npos)
          canvas.fill(static_cast<int>(std::lround(margin + lead * width)), top + 2,
                      static_cast<int>(std::lround((row.text.size() - lead) * width)), row.height - 4, 0);
      }
      Typeface& face = typeface(row.bold, row.size);
      // The fontSize × factor band is centred in the line, then the baseline sits ascent() below
      // it. With lineHeight 24, fontSize 21 and factor 1, that is top + 1 + ascent.
      const int baseline = top + (lineHeight - fontSize) * heightFactor(row.size) / 2 + face.ascent();
      for (std::size_t i = 0; i < row.text.size(); ++i) {
        if (row.text[i] == U' ') continue;
        const Glyph& g = face.glyph(row.text[i]);
        // Each character is placed by its index in the grid, not by the glyph's advance, so
        // positions match the printer's columns.
        canvas.draw(g, static_cast<int>(std::lround(margin + i * width)) + g.left, baseline - g.top, row.invert);
      }
    } else if (row.kind == Row::QR && row.qr) {
      const int modules = row.qr->getSize();
      // The module size is read back from the row height, so a symbol capped at the paper width
      // shrinks with it, never below 1 dot. y0 skips the top quiet zone.
      const int q = std::max(1, row.height / (modules + 4));
      const int x0 = static_cast<int>(std::lround((dots - modules * q) / 2.0)), y0 = top + 2 * q;
      for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
          if (row.qr->getModule(x, y)) canvas.fill(x0 + x * q, y0 + y * q, q, q, 0);
    }
    top += row.height;
  }
  return canvas.take();
}

} // namespace kuvel::printing
