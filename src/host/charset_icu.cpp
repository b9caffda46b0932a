/*
 * Finds the charset parameter of a content type and converts bodies between that charset and
 * UTF-8. UTF-8, or no charset at all, passes through, and decoding only checks its validity. Other
 * charsets go through ICU by way of UTF-16, with stop callbacks, so an invalid or unmappable
 * character fails the whole conversion rather than being replaced.
 */
#include "host/charset.h"

#include "host/command_table.h"
#include "host/utf8.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace kuvel::host {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  // Text made only of spaces and tabs trims to empty.
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

bool isUtf8Name(const std::string& charset) {
  const std::string name = lower(charset);
  return name == "utf-8" || name == "utf8";
}

using Converter = std::unique_ptr<UConverter, void (*)(UConverter*)>;

Converter open(const std::string& charset) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(charset.c_str(), &status), ucnv_close);
  // An unknown charset name gives an empty converter, which callers treat as unknown.
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

} // namespace

// Takes the first charset parameter. For example, `text/plain; Charset="ISO-8859-1"` matches the
// name case-insensitively, strips the quotes and returns ISO-8859-1; the value's own case is kept.
std::string charsetOf(const std::string& contentType) {
  std::size_t start = contentType.find(';');
  while (start != std::string::npos) {
    const std::size_t end = contentType.find(';', start + 1);
    const std::string parameter = trim(contentType.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    const auto equals = parameter.find('=');
    if (equals != std::string::npos && lower(trim(parameter.substr(0, equals))) == "charset") {
      std::string value = trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
    // When the parameter was the last one, end is npos and the loop stops.
    start = end;
  }
  return {};
}

std::optional<std::string> decodeText(const std::string& bytes, const std::string& contentType) {
  const std::string charset = charsetOf(contentType);
  if (charset.empty() || isUtf8Name(charset)) {
    if (!isValidUtf8(bytes)) return std::nullopt;
    return bytes;
  }
  Converter converter = open(charset);
  if (!converter) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // If this buffer turns out too small, ICU reports an overflow, which counts as a failure and
  // gives nothing.
  std::u16string wide(bytes.size() * 2 + 2, u'\0');
  const int32_t length = ucnv_toUChars(converter.get(), wide.data(), static_cast<int32_t>(wide.size()), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  // Each UTF-16 unit becomes at most 3 UTF-8 bytes, and a surrogate pair becomes 4 bytes for 2
  // units, so length × 3 is always enough.
  std::string text(static_cast<std::size_t>(length) * 3, '\0');
  int32_t written = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &written, wide.data(), length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  text.resize(static_cast<std::size_t>(written));
  return text;
}

std::string encodeText(const std::string& utf8, const std::string& contentType) {
  const std::string charset = charsetOf(contentType);
  if (charset.empty() || isUtf8Name(charset)) return utf8;
  Converter converter = open(charset);
  if (!converter) throw CommandError("request body: unknown charset " + charset);
  UErrorCode status = U_ZERO_ERROR;
  // Each UTF-8 byte yields at most one UTF-16 unit, and the extra unit leaves room for the
  // terminator.
  std::u16string wide(utf8.size() + 1, u'\0');
  int32_t length = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) throw CommandError("request body: not valid text");
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // ucnv_getMaxCharSize bounds the bytes needed for each UTF-16 unit in the target charset.
  std::string out(static_cast<std::size_t>(length) * static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get())) + 1, '\0');
  const int32_t written = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), wide.data(), length, &status);
  if (U_FAILURE(status)) throw CommandError("request body: text cannot be written in " + charset);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

} // namespace kuvel::host
