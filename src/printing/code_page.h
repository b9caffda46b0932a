#pragma once
// Text for the printer in one of two Turkish-capable code pages, each reduced to the letters a
// receipt needs. Only printable ASCII, bytes of the selected table, substitutes and line feeds leave
// here: a control character in data (ESC, GS, ...) becomes "?" and can never act as a command.
#include "printing/bytes.h"

#include <cstdint>
#include <string_view>

namespace kuvel::printing {

enum class CodePage { CP857, CP1254 };

// The one reading of a stored code page name: `cp1254` only when stored exactly so, else `cp857`.
CodePage codePageFromName(std::string_view name);
std::string_view codePageName(CodePage page);
// The ESC t number used when the printer settings give none: 13 for cp857, 48 for cp1254.
std::uint8_t defaultCodePageNumber(CodePage page);

// The text brought to NFC and encoded; a character neither table nor substitution knows is "?".
Bytes encodeText(std::string_view utf8, CodePage page);
void appendText(Bytes& out, std::string_view utf8, CodePage page);

} // namespace kuvel::printing
