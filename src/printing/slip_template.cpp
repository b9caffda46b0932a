/*
 * Compiles slip template text into a flat list of nodes. parseTemplate reads the text line by
 * line. Section tags become TemplateSection nodes, tracked on a stack of open sections. Each other
 * line becomes a TemplateLine through compileLine, which recognises rules, cut, drawer, feed,
 * leading directives, `@qr` and `@cols`. compileText splits each text into literal pieces and
 * field slots. A section's `end` is set when its closing tag arrives, so its children are the
 * nodes between it and `end`; validateTemplate and cachedTemplate are thin wrappers over
 * parseTemplate.
 */
#include "printing/slip_template.h"

#include "printing/template_lines.h"

#include "base/turkish_text.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

namespace kuvel::printing {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits a dotted name at every '.', so "store.name" gives {"store", "name"}. A lone "." gives the
// empty path, which stands for the innermost context.
std::vector<std::string> fieldPath(std::string_view name) {
  std::vector<std::string> path;
  if (name == ".") return path;
  std::size_t from = 0;
  for (std::size_t dot; (dot = name.find('.', from)) != std::string_view::npos; from = dot + 1) path.emplace_back(name.substr(from, dot - from));
  path.emplace_back(name.substr(from));
  return path;
}

std::optional<FieldFormat> formatFromName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, FieldFormat>, 6> formats{{{"upper", FieldFormat::UPPER},
                                                                                     {"lower", FieldFormat::LOWER},
                                                                                     {"money", FieldFormat::MONEY},
                                                                                     {"time", FieldFormat::TIME},
                                                                                     {"date", FieldFormat::DATE},
                                                                                     {"datetime", FieldFormat::DATETIME}}};
  for (const auto& [known, format] : formats)
    if (name == known) return format;
  return std::nullopt;
}

// `tag` is the text between the braces. The part before the first '|' is the name and the part
// after it is the format, both trimmed. For example, " total | money " yields path {"total"} with
// format MONEY. An invalid name or an unknown format throws with the given line number.
FieldRef fieldOfTag(std::string_view tag, int line) {
  const auto bar = tag.find('|');
  const auto name = trimmed(tag.substr(0, bar));
  if (!isTemplateName(name)) throw TemplateError(line, "geçersiz alan: {{" + std::string(tag) + "}}");
  FieldRef field{fieldPath(name), FieldFormat::NONE};
  if (bar != std::string_view::npos) {
    const auto formatName = trimmed(tag.substr(bar + 1));
    const auto format = formatFromName(formatName);
    if (!format) throw TemplateError(line, "bilinmeyen biçim: " + std::string(formatName));
    field.format = *format;
  }
  return field;
}

// An unclosed "{{" stays literal text.
TemplateText compileText(std::string_view text, int line) {
  TemplateText pieces;
  std::string literal;
  // Each pass consumes one closed tag and the literal in front of it. For example, "Top:
  // {{total|money}} TL" gives "Top: ", a MONEY field and " TL". A "}}" that has no "{{" before it
  // is never searched for, so it remains part of the literal.
  while (!text.empty()) {
    const auto open = text.find("{{");
    const auto close = open == std::string_view::npos ? open : text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    literal.append(text.substr(0, open));
    // std::exchange hands over the collected literal and leaves the buffer empty for the next
    // piece.
    if (!literal.empty()) pieces.emplace_back(std::exchange(literal, {}));
    pieces.emplace_back(fieldOfTag(text.substr(open + 2, close - open - 2), line));
    text.remove_prefix(close + 2);
  }
  literal.append(text);
  if (!literal.empty()) pieces.emplace_back(std::move(literal));
  return pieces;
}

// "@feed 3" (the line is trimmed): digits only after the white space; more than 10 lines feed 10.
// Reads one leading directive ("@" + word + at most one space) into `line`; false when there is none.
bool readDirective(std::string_view& text, TemplateLine& line) {
  if (!text.starts_with('@')) return false;
  std::size_t end = 1;
  while (end < text.size() && isLetter(text[end])) ++end;
  // A letter run followed by another name character (other than '.') is a longer word, as in
  // "@bold2", and is not read as a directive.
  if (end < text.size() && (isTemplateNameChar(text[end]) && text[end] != '.')) return false;
  const auto word = text.substr(1, end - 1);
  if (word == "left") line.align = Align::LEFT;
  else if (word == "center") line.align = Align::CENTER;
  else if (word == "right") line.align = Align::RIGHT;
  else if (word == "bold") line.bold = true;
  else if (word == "invert") line.invert = true;
  else if (word == "double" || word == "tall" || word == "wide" || word == "huge") line.size = textSizeFromName(word);
  else return false;
  // Only one space after the word is consumed, so any further spaces become part of the line's
  // text.
  text.remove_prefix(end < text.size() && text[end] == ' ' ? end + 1 : end);
  return true;
}

// The result of this first compileText call is discarded; it runs only for the errors it throws.
TemplateLine compileLine(std::string_view raw, int number) {
  compileText(raw, number); // every tag of the line is checked, wherever it stands

  TemplateLine line{.line = number};
  const auto trimmedLine = trimmed(raw);
  // A line that starts with '@' is trimmed on both sides. Any other line keeps its leading spaces
  // as an indent and loses only its trailing ones.
  std::string_view text = trimmedLine.starts_with('@') ? trimmedLine : trimmedEnd(raw);
  if (text == "---" || text == "===") {
    line.kind = LineKind::RULE;
    line.rule = text[0];
    return line;
  }
  if (text == "@cut" || text == "@drawer") {
    line.kind = text == "@cut" ? LineKind::CUT : LineKind::DRAWER;
    return line;
  }
  // feedCount decides what counts as a feed line; the count is capped at 10 lines.
  if (const auto count = feedCount(text)) {
    line.kind = LineKind::FEED;
    line.feedLines = std::min(10, *count);
    return line;
  }

  // Directives stack, and a later one of the same kind overrides an earlier one. For example,
  // "@left @center @bold {{store}}" gives CENTER, bold, and the text "{{store}}".
  while (readDirective(text, line)) {
  }
  // `@qr` and `@cols` are checked only after the directives, so "@center @qr …" still produces a
  // QR line. Both keywords need the trailing space.
  if (text.starts_with("@qr ")) {
    line.kind = LineKind::QR;
    line.parts.push_back(compileText(trimmed(text.substr(4)), number));
  } else if (text.starts_with("@cols ")) {
    line.kind = LineKind::COLUMNS;
    for (const auto part : columnParts(text.substr(6))) line.parts.push_back(compileText(trimmed(part), number));
  } else {
    line.parts.push_back(compileText(text, number));
  }
  return line;
}

std::string tagText(char sigil, std::string_view name) { return "{{" + std::string(1, sigil) + std::string(name) + "}}"; }

} // namespace

// Produces "Satır 3: …" for a line of 3; line() returns the bare number.
TemplateError::TemplateError(int line, const std::string& message) : PrintError("Satır " + std::to_string(line) + ": " + message), line_(line) {}

SlipTemplate parseTemplate(std::string_view text) {
  struct Open {
    std::size_t node;
    std::string name;
  };
  SlipTemplate parsed;
  std::vector<Open> open;
  int number = 0;
  std::size_t consumed = 0;
  // The final segment is processed even when empty, so text ending in '\n' yields one last empty
  // line node.
  for (bool more = true; more;) {
    const auto feed = text.find('\n');
    more = feed != std::string_view::npos;
    auto raw = text.substr(0, feed);
    text.remove_prefix(more ? feed + 1 : text.size());
    ++number;
    // Each line's '\n' counts towards the byte total. The line that takes the total past
    // maxTemplateBytes is the one reported.
    consumed += raw.size() + (more ? 1 : 0);
    if (consumed > maxTemplateBytes) throw TemplateError(number, "şablon en çok " + std::to_string(maxTemplateBytes) + " bayt olabilir");
    if (raw.ends_with('\r')) raw.remove_suffix(1);

    const auto line = trimmed(raw);
    // Lines beginning with "#!" are skipped and produce no node.
    if (line.starts_with("#!")) continue;
    if (const auto tag = sectionTag(line)) {
      if (tag->sigil == '/') {
        if (open.empty()) throw TemplateError(number, tagText('/', tag->name) + " için açılış yok");
        if (open.back().name != tag->name)
          throw TemplateError(number, tagText('/', tag->name) + " beklenmiyordu; önce " + tagText('/', open.back().name) + " kapatılmalı");
        // `end` is the index one past the section's last child, which is the node count at the
        // moment its closing tag is read.
        std::get<TemplateSection>(parsed.nodes[open.back().node]).end = parsed.nodes.size();
        open.pop_back();
        continue;
      }
      // The check runs before the push, so at most maxSectionDepth sections can be open at once.
      if (open.size() == static_cast<std::size_t>(maxSectionDepth))
        throw TemplateError(number, "bölümler en çok " + std::to_string(maxSectionDepth) + " düzey iç içe olabilir");
      open.push_back({parsed.nodes.size(), std::string(tag->name)});
      parsed.nodes.emplace_back(TemplateSection{.line = number, .field = {fieldPath(tag->name)}, .inverted = tag->sigil == '^'});
      continue;
    }
    parsed.nodes.emplace_back(compileLine(raw, number));
  }
  // When several sections are left open, the error names the innermost one and its opening line.
  if (!open.empty()) {
    const auto& innermost = std::get<TemplateSection>(parsed.nodes[open.back().node]);
    throw TemplateError(innermost.line, tagText('#', open.back().name) + " kapatılmadı");
  }
  return parsed;
}

// Only TemplateError is turned into a message. Any other exception passes through to the caller.
std::optional<std::string> validateTemplate(std::string_view text) {
  try {
    parseTemplate(text);
    return std::nullopt;
  } catch (const TemplateError& error) {
    return error.what();
  }
}

// The cache is thread_local, so no locking is needed. A text that fails to parse throws before
// anything is inserted, so failures are never cached and are parsed again on each call.
std::shared_ptr<const SlipTemplate> cachedTemplate(std::string_view text) {
  // A store has a handful of templates; the slip designer renders a new text on every edit, so the
  // cache starts over rather than growing without end.
  constexpr std::size_t maxEntries = 64;
  thread_local std::unordered_map<std::string, std::shared_ptr<const SlipTemplate>> cache;
  const std::string key(text);
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  auto parsed = std::make_shared<const SlipTemplate>(parseTemplate(text));
  // When the cache holds 64 entries it is cleared in full before the new entry goes in.
  if (cache.size() >= maxEntries) cache.clear();
  cache.emplace(key, parsed);
  return parsed;
}

} // namespace kuvel::printing
