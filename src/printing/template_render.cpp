/*
 * Renders a parsed template by walking its flat node list while keeping a stack of JSON contexts.
 * The record sits at the bottom, and each section's list item or object is pushed while its body
 * renders. A section's body is the run of nodes from the one after it up to its end index.
 * renderSection decides whether that body runs zero times, once or once per list item, and
 * renderNodes then jumps past it. Each content line substitutes its fields through formatField and
 * appends one element to doc_. The step and byte counters cover the whole render. A Renderer is
 * used once: render moves its document out.
 */
#include "printing/template_render.h"

#include "printing/template_format.h"

#include <boost/json/value.hpp>

#include <utility>

namespace kuvel::printing {
namespace {

// A list is true when not empty; anything else unless null, missing, false, "" or 0.
bool isTrue(const boost::json::value* value) {
  if (value == nullptr) return false;
  switch (value->kind()) {
  case boost::json::kind::null: return false;
  case boost::json::kind::bool_: return value->get_bool();
  case boost::json::kind::string: return !value->get_string().empty();
  case boost::json::kind::int64: return value->get_int64() != 0;
  case boost::json::kind::uint64: return value->get_uint64() != 0;
  // -0.0 compares equal to 0, so it is false as well.
  case boost::json::kind::double_: return value->get_double() != 0;
  case boost::json::kind::array: return !value->get_array().empty();
  case boost::json::kind::object: return true;
  }
  return false;
}

class Renderer {
public:
  Renderer(const SlipTemplate& slip, const RenderOptions& options) : slip_(slip), options_(options) {}

  PrintDoc render(const boost::json::value& data) {
    // The record stays as the bottom context and is never popped, so lookUp always has at least
    // one context.
    contexts_.push_back(&data);
    renderNodes(0, slip_.nodes.size());
    return std::move(doc_);
  }

private:
  // tags counts the field pieces of a text and filled those that formatted non-empty; lines
  // compare the two to decide whether to vanish.
  struct Substituted {
    std::string text;
    int tags = 0;
    int filled = 0;
  };

  // The first context holding the path's first key, then down the path.
  const boost::json::value* lookUp(const FieldRef& field) const {
    // An empty path names the innermost context itself, e.g. the current list item.
    if (field.path.empty()) return contexts_.back();
    for (auto context = contexts_.rbegin(); context != contexts_.rend(); ++context) {
      const auto* object = (*context)->if_object();
      const auto* found = object ? object->if_contains(field.path.front()) : nullptr;
      // Only a missing first key moves outward; with path a.b, an inner context holding a but not
      // a.b gives null even when an outer one has a.b.
      if (found == nullptr) continue;
      for (std::size_t step = 1; step < field.path.size() && found != nullptr; ++step) {
        object = found->if_object();
        found = object ? object->if_contains(field.path[step]) : nullptr;
      }
      return found;
    }
    return nullptr;
  }

  void step(int line) {
    // Counts every node visit and every list-item pass over the whole render; the visit after
    // maxRenderSteps throws.
    if (++steps_ > maxRenderSteps) throw TemplateError(line, "fiş çok uzun");
  }

  Substituted substitute(const TemplateText& text, int line) {
    Substituted out;
    for (const auto& piece : text) {
      if (const auto* literal = std::get_if<std::string>(&piece)) {
        out.text += *literal;
        continue;
      }
      const auto& field = std::get<FieldRef>(piece);
      const auto value = formatField(lookUp(field), field.format, options_.timeZone);
      ++out.tags;
      if (!value.empty()) ++out.filled;
      out.text += value;
    }
    // Literal text counts too, and the total covers every line rendered so far; the check fails
    // before the offending element is added.
    bytes_ += out.text.size();
    if (bytes_ > maxRenderedBytes) throw TemplateError(line, "fiş çok uzun");
    return out;
  }

  void renderLine(const TemplateLine& line) {
    switch (line.kind) {
    case LineKind::RULE: doc_.push_back(RuleElement{std::string(1, line.rule)}); return;
    case LineKind::CUT: doc_.push_back(CutElement{}); return;
    case LineKind::DRAWER: doc_.push_back(DrawerElement{}); return;
    case LineKind::FEED: doc_.push_back(FeedElement{line.feedLines}); return;
    case LineKind::QR: {
      auto data = substitute(line.parts[0], line.line);
      // A QR whose data comes out empty adds nothing, even when it has no fields.
      if (!data.text.empty()) doc_.push_back(QrElement{std::move(data.text)});
      return;
    }
    case LineKind::COLUMNS: {
      std::vector<Substituted> parts;
      int tags = 0, filled = 0;
      for (const auto& part : line.parts) {
        parts.push_back(substitute(part, line.line));
        tags += parts.back().tags;
        filled += parts.back().filled;
      }
      // Counts are summed over all columns: "Toplam || {{x}}" with x missing has 1 tag and 0
      // filled, so the whole line, literal included, is dropped.
      if (tags > 0 && filled == 0) return;
      ColumnsElement columns{.left = std::move(parts[0].text), .right = std::move(parts.back().text), .bold = line.bold, .size = line.size};
      // A third part is the middle column; the right is always the last part.
      if (parts.size() == 3) columns.middle = std::move(parts[1].text);
      doc_.push_back(std::move(columns));
      return;
    }
    case LineKind::TEXT: {
      auto text = substitute(line.parts[0], line.line);
      // Same rule as columns: fields present but all empty drop the line, while a line without
      // fields always prints.
      if (text.tags > 0 && text.filled == 0) return;
      doc_.push_back(TextElement{std::move(text.text), line.align, line.bold, line.size, line.invert});
      return;
    }
    }
  }

  void renderSection(const TemplateSection& section, std::size_t first) {
    const auto* value = lookUp(section.field);
    const bool truth = isTrue(value);
    // An inverted section renders its body once when the value is false; a normal section renders
    // nothing when the value is false.
    if (section.inverted || !truth) {
      if (section.inverted && !truth) renderNodes(first, section.end);
      return;
    }
    // A non-empty list repeats the body once per item, with the item as the innermost context, and
    // each pass counts as a step.
    if (const auto* list = value->if_array()) {
      for (const auto& item : *list) {
        step(section.line);
        contexts_.push_back(&item);
        renderNodes(first, section.end);
        contexts_.pop_back();
      }
      return;
    }
    // A true object becomes the context; a true scalar such as true or "x" renders the body once
    // with the contexts unchanged.
    const bool pushed = value->is_object();
    if (pushed) contexts_.push_back(value);
    renderNodes(first, section.end);
    if (pushed) contexts_.pop_back();
  }

  void renderNodes(std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to;) {
      if (const auto* section = std::get_if<TemplateSection>(&slip_.nodes[at])) {
        step(section->line);
        renderSection(*section, at + 1);
        // end is the index past the section's body, so the loop resumes after it.
        at = section->end;
      } else {
        const auto& line = std::get<TemplateLine>(slip_.nodes[at]);
        step(line.line);
        renderLine(line);
        ++at;
      }
    }
  }

  const SlipTemplate& slip_;
  const RenderOptions& options_;
  // Points into the caller's data, which must outlive the render.
  std::vector<const boost::json::value*> contexts_;
  PrintDoc doc_;
  std::size_t steps_ = 0;
  std::size_t bytes_ = 0;
};

} // namespace

PrintDoc renderTemplate(const SlipTemplate& slip, const boost::json::value& data, const RenderOptions& options) {
  return Renderer(slip, options).render(data);
}

PrintDoc renderTemplate(std::string_view text, const boost::json::value& data, const RenderOptions& options) {
  // Parsing goes through cachedTemplate; an invalid text throws there before any rendering.
  return renderTemplate(*cachedTemplate(text), data, options);
}

} // namespace kuvel::printing
