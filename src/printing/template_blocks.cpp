/*
 * Turns template text into a tree of SlipBlocks for the slip designer and writes the tree back as
 * text. parseTemplateBlocks removes carriage returns and splits the text into lines. BlockParser
 * then recurses at each opening section tag, and lineBlock classifies every other line. Lines it
 * cannot represent become RAW blocks that hold the line verbatim, so saving keeps them as they
 * were. BlockIds gives each block an id built from the current clock milliseconds and a running
 * counter, both written in base 36.
 */
#include "printing/template_blocks.h"

#include "printing/template_lines.h"

#include "base/instant.h"
#include "base/turkish_text.h"

#include <algorithm>

namespace kuvel::printing {
namespace {

// Prepends digits from the lowest place up. For example, 71 gives '1' and 'z', that is "1z", since
// 71 = 1·36 + 35. The do-while makes 0 give "0".
std::string base36(std::uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
    value /= 36;
  } while (value != 0);
  return digits;
}

// "@" and lower-case letters, then a space or the end; the word, or nothing.
std::optional<std::string_view> directive(std::string_view text, std::size_t& length) {
  if (!text.starts_with('@')) return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
  if (end == 1 || (end < text.size() && text[end] != ' ')) return std::nullopt;
  // `length` includes the one following space, so the caller can strip the word and its separator
  // in a single step.
  length = end < text.size() ? end + 1 : end;
  return text.substr(1, end - 1);
}

SlipBlock lineBlock(std::string_view line, BlockIds& ids) {
  SlipBlock block{.id = ids.next()};
  const auto trimmedLine = trimmed(line);
  if (trimmedLine.empty()) {
    block.kind = BlockKind::FEED;
    return block;
  }
  const auto raw = [&] {
    block.kind = BlockKind::RAW;
    block.text = std::string(line);
    return block;
  };
  // "#!" lines are kept verbatim as RAW blocks.
  if (trimmedLine.starts_with("#!")) return raw();
  // Leading spaces are text (an indent) unless the line is made of directives.
  std::string_view text = trimmedLine.starts_with('@') ? trimmedLine : trimmedEnd(line);
  if (text == "---" || text == "===") {
    block.kind = BlockKind::RULE;
    block.heavy = text == "===";
    return block;
  }
  if (text == "@cut" || text == "@drawer") {
    block.kind = text == "@cut" ? BlockKind::CUT : BlockKind::DRAWER;
    return block;
  }
  if (const auto count = feedCount(text)) {
    block.kind = BlockKind::FEED;
    // The count is clamped to 1–9 lines, so "@feed 12" becomes 9.
    block.lines = std::clamp(*count, 1, 9);
    return block;
  }
  if (text.starts_with("@qr ")) {
    block.kind = BlockKind::QR;
    block.value = std::string(trimmed(text.substr(4)));
    return block;
  }

  bool columns = false;
  std::size_t length = 0;
  // Any word that is not recognised turns the whole line into a RAW block, so it is saved
  // unchanged.
  while (const auto word = directive(text, length)) {
    if (*word == "left" || *word == "center" || *word == "right") block.align = alignFromName(*word);
    else if (*word == "bold") block.bold = true;
    else if (*word == "invert") block.invert = true;
    else if (*word == "double" || *word == "tall" || *word == "wide" || *word == "huge") block.size = textSizeFromName(*word);
    else if (*word == "cols" && length > 5) columns = true; // "@cols" must be followed by its columns
    else return raw();
    text.remove_prefix(length);
    // Once "@cols" is read, the rest of the line is column text, even if it begins with '@'.
    if (columns) break;
  }
  if (!columns) {
    block.text = std::string(text);
    return block;
  }
  block.kind = BlockKind::COLS;
  // Align and invert are reset because serializeInto writes neither for COLS.
  block.align = Align::LEFT;
  block.invert = false;
  const auto parts = columnParts(text);
  block.left = std::string(trimmed(parts[0]));
  if (parts.size() == 3) block.middle = std::string(trimmed(parts[1]));
  // With a single part the right column is empty. With three parts, the last one goes to the right
  // and the one between goes to the middle.
  block.right = parts.size() > 1 ? std::string(trimmed(parts.back())) : std::string();
  return block;
}

// `at_` is shared by all recursive calls, so a nested call resumes exactly where its parent left
// off. A closing tag that does not match the open section falls through to lineBlock. A section
// that is never closed takes every line up to the end of the text.
class BlockParser {
public:
  BlockParser(std::vector<std::string_view> lines, BlockIds& ids) : lines_(std::move(lines)), ids_(ids) {}

  // Blocks up to the closing tag of `open` (consumed) or the end of the text.
  std::vector<SlipBlock> blocks(const std::string* open) {
    std::vector<SlipBlock> out;
    while (at_ < lines_.size()) {
      const auto line = lines_[at_++];
      const auto tag = sectionTag(line);
      if (tag && tag->sigil == '/' && open && tag->name == *open) return out;
      if (tag && tag->sigil != '/') {
        SlipBlock section{.id = ids_.next(), .kind = BlockKind::SECTION, .name = std::string(tag->name), .negate = tag->sigil == '^'};
        section.children = blocks(&section.name);
        out.push_back(std::move(section));
        continue;
      }
      out.push_back(lineBlock(line, ids_));
    }
    return out;
  }

private:
  std::vector<std::string_view> lines_;
  BlockIds& ids_;
  std::size_t at_ = 0;
};

std::string sizeName(TextSize size) {
  switch (size) {
  case TextSize::DOUBLE: return "double";
  case TextSize::TALL: return "tall";
  case TextSize::WIDE: return "wide";
  case TextSize::HUGE: return "huge";
  case TextSize::NORMAL: break;
  }
  return {};
}

std::string alignName(Align align) { return align == Align::CENTER ? "center" : align == Align::RIGHT ? "right" : ""; }

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

void serializeInto(const std::vector<SlipBlock>& blocks, std::vector<std::string>& lines) {
  for (const auto& block : blocks) {
    std::vector<std::string> parts;
    // Empty words, such as the LEFT alignment and the NORMAL size, write no directive.
    const auto directive = [&](bool present, const std::string& word) {
      if (present && !word.empty()) parts.push_back("@" + word);
    };
    switch (block.kind) {
    case BlockKind::TEXT:
      directive(true, alignName(block.align));
      directive(block.bold, "bold");
      directive(true, sizeName(block.size));
      directive(block.invert, "invert");
      parts.push_back(block.text);
      // Trailing spaces are trimmed, so a block with empty text saves as its directives alone.
      lines.emplace_back(trimmedEnd(joined(parts)));
      break;
    case BlockKind::COLS:
      directive(block.bold, "bold");
      directive(true, sizeName(block.size));
      parts.push_back("@cols");
      parts.push_back(block.left + " || " + (block.middle ? *block.middle + " || " : "") + block.right);
      lines.push_back(joined(parts));
      break;
    case BlockKind::RULE: lines.emplace_back(block.heavy ? "===" : "---"); break;
    case BlockKind::QR: lines.push_back("@qr " + block.value); break;
    // A one-line feed saves as an empty line. Longer feeds save as "@feed n", with n capped at 9.
    case BlockKind::FEED: lines.push_back(block.lines <= 1 ? "" : "@feed " + std::to_string(std::min(block.lines, 9))); break;
    case BlockKind::CUT: lines.emplace_back("@cut"); break;
    case BlockKind::DRAWER: lines.emplace_back("@drawer"); break;
    case BlockKind::RAW: lines.push_back(block.text); break;
    case BlockKind::SECTION:
      lines.push_back("{{" + std::string(block.negate ? "^" : "#") + block.name + "}}");
      serializeInto(block.children, lines);
      lines.push_back("{{/" + block.name + "}}");
      break;
    }
  }
}

} // namespace

// For example, the counter value 71 makes the id end in "1z". The counter goes up on every call,
// so two ids taken in the same millisecond still differ.
std::string BlockIds::next() { return "b" + base36(static_cast<std::uint64_t>(unixMillis(clock_.now()))) + base36(counter_++); }

std::vector<SlipBlock> parseTemplateBlocks(std::string_view text, BlockIds& ids) {
  std::string withoutCr;
  // Every '\r' is removed, including ones inside a line, not only those before '\n'.
  std::remove_copy(text.begin(), text.end(), std::back_inserter(withoutCr), '\r');
  std::vector<std::string_view> lines;
  std::string_view rest = withoutCr;
  for (std::size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1)) lines.push_back(rest.substr(0, lf));
  lines.push_back(rest);
  auto blocks = BlockParser(std::move(lines), ids).blocks(nullptr);
  // A trailing '\n' leaves a final empty line, which would become a FEED block. Dropping it means
  // "a\n" gives one block.
  if (withoutCr.ends_with('\n') && !blocks.empty() && blocks.back().kind == BlockKind::FEED) blocks.pop_back();
  return blocks;
}

std::string serializeBlocks(const std::vector<SlipBlock>& blocks) {
  std::vector<std::string> lines;
  serializeInto(blocks, lines);
  std::string out;
  // Lines are joined with '\n', with no trailing newline.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// New blocks get editable defaults. A text block is centred "Yeni satır", a QR block holds
// "{{qr}}" and a section is named "items". `tokenOrName` replaces the text, the right column, the
// QR value or the section name.
SlipBlock newBlock(BlockKind kind, BlockIds& ids, std::optional<std::string> tokenOrName) {
  SlipBlock block{.id = ids.next(), .kind = kind};
  switch (kind) {
  case BlockKind::TEXT:
    block.text = tokenOrName.value_or("Yeni satır");
    block.align = Align::CENTER;
    break;
  case BlockKind::COLS:
    block.left = "Sol";
    block.right = tokenOrName.value_or("Sağ");
    break;
  case BlockKind::QR: block.value = tokenOrName.value_or("{{qr}}"); break;
  case BlockKind::SECTION: block.name = tokenOrName.value_or("items"); break;
  default: break;
  }
  return block;
}

} // namespace kuvel::printing
