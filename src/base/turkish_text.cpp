/*
 * Case-converts UTF-8 text through an ICU UnicodeString, under a Turkish locale or the root
 * locale, and counts or cuts UTF-8 text by code points from lead bytes alone, with no decoding.
 * trimmed strips ASCII white space and returns a view into the caller's text.
 */
#include "base/turkish_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kuvel {
namespace {

std::string convert(std::string_view text, const icu::Locale& locale, bool upper) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  if (upper)
    u.toUpper(locale);
  else
    u.toLower(locale);
  std::string out;
  u.toUTF8String(out);
  return out;
}

const icu::Locale& turkish() {
  // Built once, on first use.
  static const icu::Locale locale("tr", "TR");
  return locale;
}

} // namespace

std::string turkishUpper(std::string_view text) { return convert(text, turkish(), true); }
std::string turkishLower(std::string_view text) { return convert(text, turkish(), false); }
// The root locale maps "i" to "I" where the Turkish locale gives "İ".
std::string plainUpper(std::string_view text) { return convert(text, icu::Locale::getRoot(), true); }

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++count;
  return count;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    // The loop stops on the lead byte of code point number count + 1. For "ağa" with count 2, "ğ"
    // takes bytes 1 and 2, and the break at byte 3 gives "ağ"; count 0 gives an empty view.
    if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, at);
}

std::string_view trimmed(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // The result is a view into `text`, so that text must outlive it.
  return text;
}

} // namespace kuvel
