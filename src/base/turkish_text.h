#pragma once
// Turkish letter case (i/İ, ı/I) and text lengths in characters, for UTF-8 texts.
#include <cstddef>
#include <string>
#include <string_view>

namespace kuvel {

std::string turkishUpper(std::string_view text);
std::string turkishLower(std::string_view text);
// Root-locale upper case: "i" becomes "I", as in codes typed on a non-Turkish keyboard layout.
std::string plainUpper(std::string_view text);

// Unicode code points in a UTF-8 text.
std::size_t characterCount(std::string_view text);
// The first `count` code points of a UTF-8 text, never cutting one in two.
std::string_view firstCharacters(std::string_view text, std::size_t count);

// Without leading and trailing white space (ASCII space, tab, line breaks).
std::string_view trimmed(std::string_view text);

} // namespace kuvel
