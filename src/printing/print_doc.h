#pragma once
// The print document: an ordered list of elements laid out on a fixed grid of monospaced
// characters, and the paper geometry and text sizes it is laid out with. Every output path (printer
// bytes, bitmap, text preview) reads documents without changing them.
#include <boost/json/fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuvel::printing {

// Paper widths in millimetres, in the order settings list them.
inline constexpr std::array<int, 3> paperWidths{80, 72, 58};

// 58 or 72 (as a number or a text) stay; everything else becomes 80.
int normalizePaperWidth(const boost::json::value& stored);
// Any width maps to one of the three geometries (thresholds 76 and 66 mm), normalised or not.
int columnsForPaper(double widthMm);
int dotsForPaper(double widthMm);
// "80 mm (48 karakter)" and its siblings.
std::string_view paperLabel(int widthMm);

enum class TextSize { NORMAL, DOUBLE, TALL, WIDE, HUGE };
// Wire names `normal`, `double`, `tall`, `wide`, `huge`; anything else is normal.
TextSize textSizeFromName(std::string_view name);
int widthFactor(TextSize size);
int heightFactor(TextSize size);

enum class Align { LEFT, CENTER, RIGHT };
// Wire names `left`, `center`, `right`; anything else is left.
Align alignFromName(std::string_view name);

struct TextElement {
  std::string text; // may hold line feeds
  Align align = Align::LEFT;
  bool bold = false;
  TextSize size = TextSize::NORMAL;
  bool invert = false;
};

// A label flush left and a value flush right on the label's last line, with an optional middle value.
struct ColumnsElement {
  std::string left;
  std::string right;
  std::optional<std::string> middle;
  bool bold = false;
  TextSize size = TextSize::NORMAL;
};

// A full-width line of one character, always normal size and not bold.
struct RuleElement {
  std::string character = "-";
};

struct QrElement {
  std::string data;
  int size = 6; // module size in dots; output paths clamp it to 1..16
};

struct FeedElement {
  int lines = 1;
};

struct CutElement {};
struct DrawerElement {};

using PrintElement = std::variant<TextElement, ColumnsElement, RuleElement, QrElement, FeedElement, CutElement, DrawerElement>;
using PrintDoc = std::vector<PrintElement>;

// Character cells per line of an element of this size: floor(columns / widthFactor).
int usableWidth(int columns, TextSize size);

// QR module sizes outside 1..16 are brought into it; feed counts into 0..255 (the most one printer
// command feeds).
int clampedModuleSize(int size);
int clampedFeedLines(int lines);

} // namespace kuvel::printing
