#pragma once
// How a line of a slip template reads, shared by the template parser and the designer's block model
// so that both see the same layout in the same text: field names, section tags, feeds and columns.
#include <optional>
#include <string_view>
#include <vector>

namespace kuvel::printing {

bool isTemplateNameChar(char c);
bool isTemplateName(std::string_view text);

// The text without the white space at its end; leading spaces are an indent and stay.
std::string_view trimmedEnd(std::string_view text);

struct SectionTag {
  char sigil; // '#', '^' or '/'
  std::string_view name;
};
// A line that is only "{{#name}}", "{{^name}}" or "{{/name}}", spaces allowed inside and around.
std::optional<SectionTag> sectionTag(std::string_view line);

// "@feed N": N as written, a number of three or more digits counting as 100; nothing when the
// text is not a feed line. Each reader bounds it its own way.
std::optional<int> feedCount(std::string_view text);

// The columns of "@cols" (the text after it): split on the first two "||".
std::vector<std::string_view> columnParts(std::string_view text);

} // namespace kuvel::printing
