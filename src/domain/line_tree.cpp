#include "domain/line_tree.h"

#include "base/domain_error.h"

namespace kuvel::domain {

LineTree::LineTree(std::span<const CheckLine* const> lines, Parents parents) : lines_(lines) {
  byId_.reserve(lines.size());
  for (const CheckLine* line : lines) byId_.emplace(line->id, line);
  for (const CheckLine* line : lines) {
    if (!line->parentLineId) continue;
    if (!byId_.contains(*line->parentLineId)) {
      if (parents == Parents::MAY_BE_ELSEWHERE) continue;
      throw DomainError("LINE_NOT_FOUND", "line " + *line->parentLineId + " not found");
    }
    children_[*line->parentLineId].push_back(line);
  }
}

const CheckLine* LineTree::find(std::string_view id) const {
  auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

const CheckLine* LineTree::parentOf(const CheckLine& line) const {
  return line.parentLineId ? find(*line.parentLineId) : nullptr;
}

std::span<const CheckLine* const> LineTree::childrenOf(const CheckLine& line) const {
  auto found = children_.find(line.id);
  if (found == children_.end()) return {};
  return found->second;
}

std::int64_t LineTree::effectiveQuantity(const CheckLine& line) const {
  const CheckLine* parent = parentOf(line);
  return parent ? mulQuantity(line.quantityMilli, effectiveQuantity(*parent)) : line.quantityMilli;
}

std::vector<const CheckLine*> pointersTo(std::span<const CheckLine> lines) {
  std::vector<const CheckLine*> pointers;
  pointers.reserve(lines.size());
  for (const auto& line : lines) pointers.push_back(&line);
  return pointers;
}

} // namespace kuvel::domain
