#pragma once
// UTF-8 text to and from the UTF-16 of the Windows API.
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::host {

// Ill-formed UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// Nothing when `utf16` is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> narrow(std::wstring_view utf16);

} // namespace kuvel::host
