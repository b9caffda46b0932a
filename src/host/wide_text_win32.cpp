/*
 * Converts between UTF-8 and UTF-16 with the Windows conversion calls, each used twice: once with
 * no buffer to learn the size, then to fill a buffer of that size. Empty input returns empty text
 * at once, since these calls treat a zero length as an error.
 */
#include "host/wide_text_win32.h"

#include <windows.h>

namespace kuvel::host {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring out(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), static_cast<int>(out.size()));
  return out;
}

std::optional<std::string> narrow(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int size = static_cast<int>(utf16.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  // WC_ERR_INVALID_CHARS makes the sizing call fail on an unpaired surrogate, which gives nothing.
  if (needed <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, out.data(), needed, nullptr, nullptr);
  return out;
}

} // namespace kuvel::host
