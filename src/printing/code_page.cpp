/*
 * Converts UTF-8 text into bytes for a printer code page, CP857 or CP1254. Text made only of
 * printable ASCII is copied unchanged. Otherwise the text is first NFC-composed with ICU so
 * decomposed letters match the table. Each code point then becomes itself if printable ASCII, its
 * table byte for the page, a short ASCII substitute, a newline byte, or '?'.
 */
#include "printing/code_page.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace kuvel::printing {
namespace {

struct Letter {
  char32_t codePoint;
  // A zero means the letter has no byte in that page, so tableByte's zero result sends the lookup
  // on to the substitutes.
  std::uint8_t cp857; // 0: not in the table
  std::uint8_t cp1254;
};

// Searched linearly, and each code point appears once.
constexpr Letter letters[] = {
    {U'Ç', 0x80, 0xC7}, {U'ü', 0x81, 0xFC}, {U'é', 0x82, 0xE9}, {U'â', 0x83, 0xE2}, {U'ä', 0x84, 0xE4},
    {U'à', 0x85, 0}, {U'ç', 0x87, 0xE7}, {U'ê', 0x88, 0xEA}, {U'ë', 0x89, 0}, {U'è', 0x8A, 0},
    {U'ï', 0x8B, 0}, {U'î', 0x8C, 0xEE}, {U'ı', 0x8D, 0xFD}, {U'Ä', 0x8E, 0}, {U'É', 0x90, 0},
    {U'ô', 0x93, 0}, {U'ö', 0x94, 0xF6}, {U'ò', 0x95, 0}, {U'û', 0x96, 0xFB}, {U'ù', 0x97, 0},
    {U'İ', 0x98, 0xDD}, {U'Ö', 0x99, 0xD6}, {U'Ü', 0x9A, 0xDC}, {U'£', 0x9C, 0}, {U'Ş', 0x9E, 0xDE},
    {U'ş', 0x9F, 0xFE}, {U'á', 0xA0, 0}, {U'í', 0xA1, 0}, {U'ó', 0xA2, 0}, {U'ú', 0xA3, 0},
    {U'ñ', 0xA4, 0}, {U'Ñ', 0xA5, 0}, {U'Ğ', 0xA6, 0xD0}, {U'ğ', 0xA7, 0xF0}, {U'€', 0, 0x80},
};

struct Substitute {
  char32_t codePoint;
  std::string_view text;
};

constexpr Substitute substitutes[] = {
    {U'₺', "TL"}, {U'–', "-"}, {U'—', "-"}, {U'‘', "'"}, {U'’', "'"}, {U'“', "\""}, {U'”', "\""},
    {U'…', "..."}, {U'·', "-"}, {U'×', "x"}, {U'•', "*"},
};

std::uint8_t tableByte(char32_t c, CodePage page) {
  for (const auto& letter : letters)
    if (letter.codePoint == c) return page == CodePage::CP857 ? letter.cp857 : letter.cp1254;
  return 0;
}

std::string_view substitute(char32_t c) {
  for (const auto& s : substitutes)
    if (s.codePoint == c) return s.text;
  return {};
}

icu::UnicodeString composed(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU has no NFC data");
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  auto out = nfc->normalize(text, status);
  if (U_FAILURE(status)) throw std::runtime_error("NFC normalisation failed");
  return out;
}

} // namespace

// Any name other than "cp1254", including empty or unknown names, gives CP857.
CodePage codePageFromName(std::string_view name) { return name == "cp1254" ? CodePage::CP1254 : CodePage::CP857; }
std::string_view codePageName(CodePage page) { return page == CodePage::CP1254 ? "cp1254" : "cp857"; }
std::uint8_t defaultCodePageNumber(CodePage page) { return page == CodePage::CP1254 ? 48 : 13; }

void appendText(Bytes& out, std::string_view utf8, CodePage page) {
  bool ascii = true;
  // Control characters such as newline or tab, and every byte of a multi-byte UTF-8 sequence, fall
  // outside 0x20 to 0x7e and force the composed path below.
  for (char c : utf8) ascii = ascii && c >= 0x20 && c <= 0x7e;
  if (ascii) {
    out.insert(out.end(), utf8.begin(), utf8.end());
    return;
  }
  const auto text = composed(utf8);
  for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const auto c = static_cast<char32_t>(text.char32At(i));
    // Printable ASCII is tried first, so the tables are searched only for other code points.
    if (c >= 0x20 && c <= 0x7e) {
      out.push_back(static_cast<std::uint8_t>(c));
    } else if (const auto byte = tableByte(c, page)) {
      out.push_back(byte);
    } else if (const auto replacement = substitute(c); !replacement.empty()) {
      out.insert(out.end(), replacement.begin(), replacement.end());
    } else {
      // Newline is the only control character kept; tab, carriage return and every other unmapped
      // code point become '?'.
      out.push_back(c == U'\n' ? 10 : '?');
    }
  }
}

Bytes encodeText(std::string_view utf8, CodePage page) {
  Bytes out;
  appendText(out, utf8, page);
  return out;
}

} // namespace kuvel::printing
