/*
 * Maps stored settings and wire names to paper geometry, text sizes and alignments, and clamps
 * element values. Unknown input falls back to a default rather than failing.
 */
#include "printing/print_doc.h"

#include <boost/json/value.hpp>

#include <algorithm>

namespace kuvel::printing {

int normalizePaperWidth(const boost::json::value& stored) {
  if (stored.is_string()) {
    const auto& text = stored.get_string();
    // Any other string, "80" or "58 mm" included, gives 80.
    if (text == "58") return 58;
    if (text == "72") return 72;
    return 80;
  }
  if (stored.is_number()) {
    boost::system::error_code ec;
    const double mm = stored.to_number<double>(ec);
    // Only a value equal to exactly 58 or 72 stays: 58.0 does, 58.5 gives 80.
    if (!ec && (mm == 58 || mm == 72)) return static_cast<int>(mm);
  }
  return 80;
}

// 80 mm gives 48 columns and 576 dots, 72 mm gives 42 and 512, 58 mm gives 32 and 384.
int columnsForPaper(double widthMm) { return widthMm >= 76 ? 48 : widthMm >= 66 ? 42 : 32; }
int dotsForPaper(double widthMm) { return widthMm >= 76 ? 576 : widthMm >= 66 ? 512 : 384; }

std::string_view paperLabel(int widthMm) {
  switch (widthMm) {
  case 72: return "72 mm, dar baskı alanı (42 karakter)";
  case 58: return "58 mm (32 karakter)";
  default: return "80 mm (48 karakter)";
  }
}

TextSize textSizeFromName(std::string_view name) {
  if (name == "double") return TextSize::DOUBLE;
  if (name == "tall") return TextSize::TALL;
  if (name == "wide") return TextSize::WIDE;
  if (name == "huge") return TextSize::HUGE;
  return TextSize::NORMAL;
}

// DOUBLE and HUGE scale both ways, WIDE only the width and TALL only the height.
int widthFactor(TextSize size) {
  switch (size) {
  case TextSize::DOUBLE:
  case TextSize::WIDE: return 2;
  case TextSize::HUGE: return 3;
  default: return 1;
  }
}

int heightFactor(TextSize size) {
  switch (size) {
  case TextSize::DOUBLE:
  case TextSize::TALL: return 2;
  case TextSize::HUGE: return 3;
  default: return 1;
  }
}

Align alignFromName(std::string_view name) {
  if (name == "center") return Align::CENTER;
  if (name == "right") return Align::RIGHT;
  return Align::LEFT;
}

// Integer division: 42 columns at HUGE give 14.
int usableWidth(int columns, TextSize size) { return columns / widthFactor(size); }

int clampedModuleSize(int size) { return std::clamp(size, 1, 16); }
int clampedFeedLines(int lines) { return std::clamp(lines, 0, 255); }

} // namespace kuvel::printing
