/*
 * Renders Windows error codes through FormatMessageW and throws GetLastError() values as
 * std::system_error in the system category.
 */
#include "host/os_error.h"

#include "host/wide_text_win32.h"

#include <windows.h>

namespace kuvel::host {

std::string osErrorText(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // On failure the buffer stays null and the length is 0, so the message starts empty and gets the
  // fallback text below.
  std::wstring message(buffer ? buffer : L"", length);
  ::LocalFree(buffer);
  // The system's texts end with a line break.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) message.pop_back();
  // Example: an unknown code 1234 gives "Unknown error 1234 (os error 1234)".
  if (message.empty()) message = L"Unknown error " + std::to_wstring(static_cast<unsigned long>(code));
  // A message that cannot be narrowed to UTF-8 is shown as "?", while the code is still kept.
  return narrow(message).value_or("?") + " (os error " + std::to_string(code) + ")";
}

void throwLastOsError() { throw std::system_error(static_cast<int>(::GetLastError()), std::system_category()); }

} // namespace kuvel::host
