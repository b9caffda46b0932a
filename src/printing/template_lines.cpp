/*
 * Line-level readers of template syntax. Each takes a view of the line and returns views into that
 * same text, so a result lives only as long as the text it came from. sectionTag recognises a line
 * that is only a section tag, feedCount reads the number after "@feed", and columnParts splits the
 * text of "@cols". None of them throws: a line that does not match gives nullopt.
 */
#include "printing/template_lines.h"

#include "base/turkish_text.h"

#include <algorithm>

namespace kuvel::printing {

bool isTemplateNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; }

bool isTemplateName(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTemplateNameChar); }

std::string_view trimmedEnd(std::string_view text) {
  const auto kept = trimmed(text);
  // Cuts at the end of the trimmed view; "  ab  " gives "  ab", and all white space gives an empty
  // view.
  return kept.empty() ? kept : text.substr(0, static_cast<std::size_t>(kept.data() + kept.size() - text.data()));
}

std::optional<SectionTag> sectionTag(std::string_view line) {
  auto text = trimmed(line);
  // At least five characters, so the inner text after "{{" and before "}}" is never empty.
  if (text.size() < 5 || !text.starts_with("{{") || !text.ends_with("}}")) return std::nullopt;
  text = trimmed(text.substr(2, text.size() - 4));
  if (text.empty() || (text[0] != '#' && text[0] != '^' && text[0] != '/')) return std::nullopt;
  const auto name = trimmed(text.substr(1));
  if (!isTemplateName(name)) return std::nullopt;
  // "{{ # items }}" gives {'#', "items"}.
  return SectionTag{text[0], name};
}

std::optional<int> feedCount(std::string_view text) {
  if (!text.starts_with("@feed")) return std::nullopt;
  text.remove_prefix(5);
  const auto digits = trimmed(text);
  // When trimming removed nothing, as in "@feed3", the line is not a feed line.
  if (digits.empty() || digits.size() == text.size()) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Leading zeros are dropped: "007" reads as 7, and "000" leaves nothing, which is 0.
  const auto significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  // More than two significant digits gives 100, so "0099" is 99 and "0123" is 100, and the loop
  // cannot overflow an int.
  if (significant.size() > 2) return 100;
  int count = 0;
  for (char c : significant) count = count * 10 + (c - '0');
  return count;
}

std::vector<std::string_view> columnParts(std::string_view text) {
  // No valid tag holds "||" (a second "|" makes an unknown format), so this split never cuts a tag.
  std::vector<std::string_view> parts;
  // At most two splits: "a||b||c||d" gives "a", "b" and "c||d"; text without "||" is one part.
  for (std::size_t split; parts.size() < 2 && (split = text.find("||")) != std::string_view::npos; text.remove_prefix(split + 2))
    parts.push_back(text.substr(0, split));
  parts.push_back(text);
  return parts;
}

} // namespace kuvel::printing
