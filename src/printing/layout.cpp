/*
 * Lays text onto a fixed grid of characters. wrapText splits on line feeds and word-wraps each
 * piece through wrapSourceLine. layoutColumns builds on wrapText to put values flush right on the
 * label's last line. previewText walks a document, wraps each element to the width its size allows
 * and joins the lines. Lengths come from characterCount, while byte cuts come from offsetAfter,
 * which counts UTF-8 lead bytes, so a multi-byte character is never split in two.
 */
#include "printing/layout.h"

#include "base/turkish_text.h"

#include <algorithm>

namespace kuvel::printing {
namespace {

int length(std::string_view text) { return static_cast<int>(characterCount(text)); }

// Byte offset after the first `count` characters.
std::size_t offsetAfter(std::string_view text, int count) {
  // Each byte that is not a continuation byte starts a character. The loop stops at the start of
  // character number count + 1, or at the end of shorter text. For "çay" with count 1, 'ç' fills
  // bytes 0–1, so it stops at 'a' and returns 2.
  std::size_t i = 0;
  for (; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 && count-- == 0) break;
  return i;
}

// A line feed is left out because wrapText has already split on it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Runs of white space collapse, and empty or all-space text gives no words.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

void wrapSourceLine(std::string_view line, int width, std::vector<std::string>& out) {
  // For an all-space line find_first_not_of gives npos. The min turns that into the whole line, so
  // no words remain.
  const std::size_t spaces = std::min(line.find_first_not_of(' '), line.size());
  // The indent is capped at width − 4, and at 0 when width is under 4, so available is at least 1
  // and the cutting loop ends. For width 10 with 8 leading spaces, indent is 6 and available is 4.
  const std::string indent(std::min<std::size_t>(spaces, std::max(0, width - 4)), ' ');
  const int available = width - static_cast<int>(indent.size());

  std::string current;
  auto emit = [&](std::string_view text) { out.push_back(indent + std::string(text)); };
  for (std::string_view word : words(line.substr(spaces))) {
    // A word wider than the room is cut into pieces of available characters. The pending line is
    // flushed first, and each full piece is emitted on its own line.
    while (length(word) > available) {
      if (!current.empty()) {
        emit(current);
        current.clear();
      }
      const std::size_t cut = offsetAfter(word, available);
      emit(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    if (current.empty()) {
      current = word;
    } else if (length(current) + 1 + length(word) <= available) {
      current += ' ';
      current += word;
    } else {
      emit(current);
      current = word;
    }
  }
  // The last line is emitted even when empty, so every source line yields at least one output
  // line.
  emit(current);
}

std::string padLeft(std::string_view text, int width) {
  return std::string(std::max(0, width - length(text)), ' ') + std::string(text);
}

std::string withoutTrailingSpaces(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string letterSpaced(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0 && (static_cast<unsigned char>(line[i]) & 0xc0) != 0x80) out += ' ';
    out += line[i];
  }
  return out;
}

} // namespace

std::vector<std::string> wrapText(std::string_view text, int width) {
  if (width <= 0) return {std::string(text)};
  std::vector<std::string> out;
  // A trailing line feed gives a final empty piece and so a final empty line.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    wrapSourceLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), width, out);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

std::vector<std::string> layoutColumns(std::string_view left, std::string_view right, int width, std::string_view middle) {
  // Width 48 reserves min(9, 12) = 9; width 32 reserves 8.
  const int reserve = std::min(9, std::max(0, width) / 4);
  if (!middle.empty()) {
    const int rightWidth = std::max(length(right), reserve);
    const int middleWidth = std::max(length(middle), reserve);
    // The 2 is the two separating spaces. For width 48 with middle "2x" and right "12,50", both
    // columns take 9, so the label gets 48 − 9 − 9 − 2 = 28.
    const int leftWidth = width - rightWidth - middleWidth - 2;
    if (leftWidth >= 4) {
      auto lines = wrapText(left, leftWidth);
      std::string& last = lines.back();
      last += std::string(std::max(0, leftWidth - length(last)), ' ');
      last += ' ' + padLeft(middle, middleWidth) + ' ' + padLeft(right, rightWidth);
      return lines;
    }
    // The middle and right values are joined with a space into one right value and laid out again
    // without a middle.
    return layoutColumns(left, std::string(middle) + ' ' + std::string(right), width);
  }

  // For width 32 and right "1.234,00" (8 characters), the label gets 23.
  const int leftWidth = width - length(right) - 1;
  if (leftWidth < 4) {
    // The value goes on its own line, right-aligned; a value longer than the width gets no
    // padding.
    auto lines = wrapText(left, width);
    lines.push_back(padLeft(right, width));
    return lines;
  }
  auto lines = wrapText(left, leftWidth);
  std::string& last = lines.back();
  // The label's last line holds at most leftWidth characters, so the gap is at least 1 and the
  // line ends exactly at width.
  last += std::string(std::max(1, width - length(last) - length(right)), ' ');
  last += right;
  return lines;
}

std::string alignLine(std::string_view line, int width, Align align) {
  switch (align) {
  // Centring rounds down: a 3-character line in 10 cells gets 3 spaces in front.
  case Align::CENTER: return std::string(std::max(0, (width - length(line)) / 2), ' ') + std::string(line);
  case Align::RIGHT: return padLeft(line, width);
  default: return std::string(line);
  }
}

std::string ruleLine(std::string_view character, int count) {
  // The first character is taken by UTF-8 boundary, so a multi-byte rule character repeats whole;
  // an empty string gives an empty rule.
  const std::string_view first = character.substr(0, offsetAfter(character, 1));
  std::string out;
  for (int i = 0; i < count; ++i) out += first;
  return out;
}

std::string previewText(const PrintDoc& doc, int columns) {
  std::vector<std::string> lines;
  for (const auto& element : doc) {
    if (const auto* text = std::get_if<TextElement>(&element)) {
      // Wide text wraps at columns / widthFactor and is then letter-spaced. At 48 columns a DOUBLE
      // line wraps at 24 characters and spreads to at most 47.
      for (std::string line : wrapText(text->text, usableWidth(columns, text->size))) {
        if (widthFactor(text->size) > 1) line = letterSpaced(line);
        // The brackets can push a line past columns; alignLine then adds no padding.
        if (text->invert) line = "[ " + line + " ]";
        lines.push_back(withoutTrailingSpaces(alignLine(line, columns, text->align)));
      }
    } else if (const auto* cols = std::get_if<ColumnsElement>(&element)) {
      // Columns lines are neither letter-spaced nor trimmed.
      for (auto& line : layoutColumns(cols->left, cols->right, usableWidth(columns, cols->size), cols->middle.value_or("")))
        lines.push_back(std::move(line));
    } else if (const auto* rule = std::get_if<RuleElement>(&element)) {
      // A rule spans all columns, whatever its element's size.
      lines.push_back(ruleLine(rule->character, columns));
    } else if (const auto* qr = std::get_if<QrElement>(&element)) {
      const std::string placeholder = "[QR " + std::to_string(characterCount(qr->data)) + " karakter]";
      lines.push_back(withoutTrailingSpaces(alignLine(placeholder, columns, Align::CENTER)));
    } else if (const auto* feed = std::get_if<FeedElement>(&element)) {
      // Drawer elements add nothing to the preview.
      lines.insert(lines.end(), clampedFeedLines(feed->lines), std::string());
    } else if (std::holds_alternative<CutElement>(element)) {
      lines.push_back("--- kes ---");
    }
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

} // namespace kuvel::printing
