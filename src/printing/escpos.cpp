/*
 * Turns a PrintDoc into one ESC/POS byte stream. It starts with a reset and code page selection,
 * sends a style command before each element's lines, and ends with a style reset that leaves the
 * printer in plain left-aligned text. Line layout comes from the shared layout helpers, and text
 * passes through appendText or encodeText, so data is encoded in the selected table. drawerKick
 * and charsetTestPage build standalone streams that begin with their own reset.
 */
#include "printing/escpos.h"

#include "printing/layout.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace kuvel::printing {
namespace {

constexpr std::uint8_t ESC = 27, GS = 29, LF = 10;

void put(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

std::uint8_t sizeByte(TextSize size) {
  switch (size) {
  case TextSize::DOUBLE: return 17;
  case TextSize::TALL: return 1;
  case TextSize::WIDE: return 16;
  case TextSize::HUGE: return 34;
  default: return 0;
  }
}

// Bold, size and alignment are all resent before each text, columns, rule and QR element, so none
// of them inherits the previous element's style.
void style(Bytes& out, bool bold, TextSize size, Align align) {
  put(out, {ESC, 'E', static_cast<std::uint8_t>(bold ? 1 : 0), GS, '!', sizeByte(size), ESC, 'a',
            static_cast<std::uint8_t>(align == Align::CENTER ? 1 : align == Align::RIGHT ? 2 : 0)});
}

void line(Bytes& out, std::string_view text, CodePage page) {
  appendText(out, text, page);
  out.push_back(LF);
}

// Any pin other than 5 selects the first connector.
std::uint8_t drawerConnector(int pin) { return pin == 5 ? 1 : 0; }

void drawerPulse(Bytes& out, int pin) { put(out, {ESC, 'p', drawerConnector(pin), 25, 250}); }

// GS ( k: model 2, module size, error correction M, store, print. The data goes through the same
// text rules as everything else; data too long for the 16-bit length is left out, since a wrong
// length would let the printer read the rest of the data as commands.
void qrCode(Bytes& out, std::string_view data, int moduleSize, CodePage page) {
  const Bytes encoded = encodeText(data, page);
  // The length counts the three bytes 49 80 48 that follow it: 100 encoded bytes give 103, sent as
  // 103, 0. Beyond 65,532 encoded bytes, the whole symbol and its line feed are omitted.
  const std::size_t stored = encoded.size() + 3;
  if (stored > 0xffff) return;
  put(out, {GS, '(', 'k', 4, 0, 49, 65, 50, 0});
  put(out, {GS, '(', 'k', 3, 0, 49, 67, static_cast<std::uint8_t>(clampedModuleSize(moduleSize))});
  put(out, {GS, '(', 'k', 3, 0, 49, 69, 49});
  put(out, {GS, '(', 'k', static_cast<std::uint8_t>(stored & 0xff), static_cast<std::uint8_t>(stored >> 8), 49, 80, 48});
  out.insert(out.end(), encoded.begin(), encoded.end());
  put(out, {GS, '(', 'k', 3, 0, 49, 81, 48});
  out.push_back(LF);
}

} // namespace

Bytes encodeEscPos(const PrintDoc& doc, const EscPosOptions& options) {
  const int width = options.width;
  const CodePage page = options.codepage;
  Bytes out;
  // codepageNumber only changes the ESC t number; the text is still encoded in `page`.
  put(out, {ESC, '@', ESC, 't', options.codepageNumber.value_or(defaultCodePageNumber(page))});
  for (const auto& element : doc) {
    if (const auto* text = std::get_if<TextElement>(&element)) {
      style(out, text->bold, text->size, text->align);
      const int cells = usableWidth(width, text->size);
      if (text->invert) {
        put(out, {GS, 'B', 1});
        // Reverse printing is switched on only around the padded lines, so the band covers one
        // blank cell on each side and is turned off before the next element.
        for (const auto& l : wrapText(text->text, cells - 2)) line(out, ' ' + l + ' ', page);
        put(out, {GS, 'B', 0});
      } else {
        for (const auto& l : wrapText(text->text, cells)) line(out, l, page);
      }
    } else if (const auto* cols = std::get_if<ColumnsElement>(&element)) {
      style(out, cols->bold, cols->size, Align::LEFT);
      for (const auto& l : layoutColumns(cols->left, cols->right, usableWidth(width, cols->size), cols->middle.value_or("")))
        line(out, l, page);
    } else if (const auto* rule = std::get_if<RuleElement>(&element)) {
      style(out, false, TextSize::NORMAL, Align::LEFT);
      line(out, ruleLine(rule->character, width), page);
    } else if (const auto* qr = std::get_if<QrElement>(&element)) {
      style(out, false, TextSize::NORMAL, Align::CENTER);
      qrCode(out, qr->data, qr->size, page);
    } else if (const auto* feed = std::get_if<FeedElement>(&element)) {
      put(out, {ESC, 'd', static_cast<std::uint8_t>(clampedFeedLines(feed->lines))});
    } else if (std::holds_alternative<CutElement>(element)) {
      // A cut first feeds options.feedBeforeCut lines, through the same clamp as feed elements.
      put(out, {ESC, 'd', static_cast<std::uint8_t>(clampedFeedLines(options.feedBeforeCut)), GS, 'V', 1});
    } else if (std::holds_alternative<DrawerElement>(element)) {
      drawerPulse(out, options.drawerPin);
    }
  }
  style(out, false, TextSize::NORMAL, Align::LEFT);
  return out;
}

Bytes drawerKick(int pin) { return {ESC, '@', ESC, 'p', drawerConnector(pin), 25, 250}; }

Bytes charsetTestPage(int columns) {
  // The dashes are capped at 32 whatever `columns` is, and negative values give none.
  const std::string dashes(std::clamp(columns, 0, 32), '-');
  Bytes out{ESC, '@'};
  line(out, "TURKCE KARAKTER TESTI", CodePage::CP857);
  line(out, "Dogru okunan satirin numarasini secin.", CodePage::CP857);
  line(out, dashes, CodePage::CP857);
  // Each number is sent with ESC t, followed by the same letters encoded once in cp857 and once in
  // cp1254, for 24 lines. Labels are padded to three characters, as in " 13 PC857: ".
  for (int number : {13, 48, 12, 29, 32, 41, 61, 64, 73, 82, 90, 255}) {
    for (CodePage page : {CodePage::CP857, CodePage::CP1254}) {
      put(out, {ESC, 't', static_cast<std::uint8_t>(number)});
      std::string label = std::to_string(number);
      label.insert(0, 3 - label.size(), ' ');
      label += page == CodePage::CP857 ? " PC857: " : " 1254 : ";
      line(out, label + "ÇĞİÖŞÜ çğıöşü", page);
    }
  }
  // Table 0 is selected again before the closing dashes.
  put(out, {ESC, 't', 0});
  line(out, dashes, CodePage::CP857);
  put(out, {LF, LF, LF, GS, 'V', 66, 0});
  return out;
}

} // namespace kuvel::printing
