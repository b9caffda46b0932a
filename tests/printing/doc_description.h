/*
 * Turns a print element into one line of text naming its kind and each field that shapes the
 * output, and a whole document into the list of those lines. Two documents can then be compared as
 * string vectors, and a mismatch shows which element and field differ.
 */
#pragma once
// A print element as one line holding every field that shapes the print, for comparing documents.
#include "printing/print_doc.h"

#include <string>
#include <vector>

namespace kuvel::printing::test {

inline std::string describe(const PrintElement& element) {
  // A size is written as its width factor, an x, then its height factor, so a size with factors 2
  // and 1 reads "2x1".
  const auto sizeName = [](TextSize size) { return std::to_string(widthFactor(size)) + "x" + std::to_string(heightFactor(size)); };
  if (const auto* text = std::get_if<TextElement>(&element))
    return "text " + std::to_string(static_cast<int>(text->align)) + (text->bold ? " bold" : "") + (text->invert ? " invert" : "") + " " +
           sizeName(text->size) + " [" + text->text + "]";
  // The middle column and its trailing bar appear only when it is set, so a two-column row reads
  // "[left|right]" and a three-column row "[left|middle|right]".
  if (const auto* columns = std::get_if<ColumnsElement>(&element))
    return "cols" + std::string(columns->bold ? " bold" : "") + " " + sizeName(columns->size) + " [" + columns->left + "|" +
           (columns->middle ? *columns->middle + "|" : "") + columns->right + "]";
  if (const auto* rule = std::get_if<RuleElement>(&element)) return "rule " + rule->character;
  if (const auto* qr = std::get_if<QrElement>(&element)) return "qr " + std::to_string(qr->size) + " [" + qr->data + "]";
  if (const auto* feed = std::get_if<FeedElement>(&element)) return "feed " + std::to_string(feed->lines);
  if (std::holds_alternative<CutElement>(element)) return "cut";
  // Every alternative not matched above is described as drawer.
  return "drawer";
}

inline std::vector<std::string> describe(const PrintDoc& doc) {
  std::vector<std::string> out;
  for (const auto& element : doc) out.push_back(describe(element));
  return out;
}

} // namespace kuvel::printing::test
