#pragma once
// The slip template language, parsed. Store templates are outside input, so everything that shapes
// the layout (rules, cuts, directives, `@qr`, `@cols` and its "||" split) is decided here from the
// template text alone; values from the data record only ever fill the field slots.
#include "printing/print_doc.h"
#include "printing/print_error.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuvel::printing {

inline constexpr std::size_t maxTemplateBytes = 64 * 1024;
inline constexpr int maxSectionDepth = 16;

// "Satır {line}: {message}"; `line` counts from 1.
class TemplateError : public PrintError {
public:
  TemplateError(int line, const std::string& message);
  int line() const { return line_; }

private:
  int line_;
};

enum class FieldFormat { NONE, UPPER, LOWER, MONEY, TIME, DATE, DATETIME };

struct FieldRef {
  std::vector<std::string> path; // empty: "." — the innermost context itself
  FieldFormat format = FieldFormat::NONE;
};

// Literal pieces and field slots, in order.
using TemplatePiece = std::variant<std::string, FieldRef>;
using TemplateText = std::vector<TemplatePiece>;

enum class LineKind { TEXT, COLUMNS, QR, RULE, CUT, DRAWER, FEED };

struct TemplateLine {
  int line = 0;
  LineKind kind = LineKind::TEXT;
  std::vector<TemplateText> parts; // text and qr: one; columns: left, right or left, middle, right
  Align align = Align::LEFT;
  bool bold = false;
  bool invert = false;
  TextSize size = TextSize::NORMAL;
  char rule = '-';
  int feedLines = 0;
};

// Its children are the nodes after it up to `end`.
struct TemplateSection {
  int line = 0;
  FieldRef field;
  bool inverted = false;
  std::size_t end = 0;
};

using TemplateNode = std::variant<TemplateLine, TemplateSection>;

struct SlipTemplate {
  std::vector<TemplateNode> nodes;
};

// Throws TemplateError at the first fault.
SlipTemplate parseTemplate(std::string_view text);

// Nothing when the text is a valid template, else the message of its first error.
std::optional<std::string> validateTemplate(std::string_view text);

// The parsed template of `text`, parsed once per text on this thread.
std::shared_ptr<const SlipTemplate> cachedTemplate(std::string_view text);

} // namespace kuvel::printing
