#pragma once
// The character-grid layout every output path shares, so a slip reads the same in the preview, as
// printer text and as a picture. Lengths are Unicode code points of the composed text, not bytes.
#include "printing/print_doc.h"

#include <string>
#include <string_view>
#include <vector>

namespace kuvel::printing {

// Word wrapping per source line (line feeds split): a leading indent of spaces survives on every
// line (cut to width − 4), runs of white space collapse, words longer than the line are cut into
// pieces. Never empty; a width of 0 or less gives the text unchanged as one line.
std::vector<std::string> wrapText(std::string_view text, int width);

// A label and a value flush right on the label's last line, optionally with a middle value between
// them. The right-hand columns reserve min(9, width / 4) characters each; when the label would get
// fewer than 4, it is wrapped to the full width and the values follow on a line of their own.
std::vector<std::string> layoutColumns(std::string_view left, std::string_view right, int width, std::string_view middle = {});

// The line placed in `width` cells: centred or right-aligned lines get spaces in front (none when
// the line is longer), nothing is added behind.
std::string alignLine(std::string_view line, int width, Align align);

// The first character of `character` repeated `count` times.
std::string ruleLine(std::string_view character, int count);

// The whole document as plain text at `columns` characters per line, lines joined with line feeds.
std::string previewText(const PrintDoc& doc, int columns);

} // namespace kuvel::printing
