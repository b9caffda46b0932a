/*
 * Indexes a list of check lines by identifier and by parent, so tree questions need no hash maps.
 * The constructor sorts identifier-position pairs for binary search. It then lays the children out
 * in one array grouped by parent, with offsets per line and list order kept within each group. The
 * tree stores views into the lines and their identifiers, so the pointer array and the lines must
 * outlive it.
 */
#include "domain/line_tree.h"

#include "base/domain_error.h"

#include <algorithm>

namespace kuvel::domain {

namespace {
constexpr std::size_t npos = static_cast<std::size_t>(-1);
}

LineTree::LineTree(std::span<const CheckLine* const> lines, Parents parents) : lines_(lines) {
  const std::size_t count = lines.size();
  byId_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) byId_.emplace_back(lines[i]->id, i);
  std::sort(byId_.begin(), byId_.end());
  // With no child lines at all, childStart_ and children_ stay empty; childrenOf checks children_
  // first, so it never indexes them.
  if (std::none_of(lines.begin(), lines.end(), [](const CheckLine* line) { return line->parentLineId.has_value(); })) return;

  std::vector<std::size_t> parent(count, npos);
  childStart_.assign(count + 1, 0);
  std::size_t childCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const CheckLine& line = *lines[i];
    if (!line.parentLineId) continue;
    parent[i] = indexOf(*line.parentLineId);
    if (parent[i] != npos) {
      // Each child is counted at its parent's index plus one, so the running sum below turns
      // counts into start offsets. For lines A, B, C with B and C under A, this gives [0,2,0,0],
      // then [0,2,2,2].
      ++childStart_[parent[i] + 1];
      ++childCount;
    } else if (parents == Parents::REQUIRED) {
      throw DomainError("LINE_NOT_FOUND", "line " + *line.parentLineId + " not found");
    }
  }
  if (childCount == 0) return;
  for (std::size_t i = 0; i < count; ++i) childStart_[i + 1] += childStart_[i];
  children_.resize(childCount);
  // next holds each parent's fill position; walking the lines in order keeps each parent's
  // children in list order.
  std::vector<std::size_t> next(childStart_.begin(), childStart_.end() - 1);
  for (std::size_t i = 0; i < count; ++i)
    if (parent[i] != npos) children_[next[parent[i]]++] = lines[i];
}

std::size_t LineTree::indexOf(std::string_view id) const {
  auto found = std::lower_bound(byId_.begin(), byId_.end(), id, [](const auto& entry, std::string_view key) { return entry.first < key; });
  return found != byId_.end() && found->first == id ? found->second : npos;
}

const CheckLine* LineTree::find(std::string_view id) const {
  const std::size_t at = indexOf(id);
  return at == npos ? nullptr : lines_[at];
}

const CheckLine* LineTree::parentOf(const CheckLine& line) const {
  return line.parentLineId ? find(*line.parentLineId) : nullptr;
}

std::span<const CheckLine* const> LineTree::childrenOf(const CheckLine& line) const {
  if (children_.empty()) return {};
  const std::size_t at = indexOf(line.id);
  if (at == npos) return {};
  return std::span(children_).subspan(childStart_[at], childStart_[at + 1] - childStart_[at]);
}

std::int64_t LineTree::effectiveQuantity(const CheckLine& line) const {
  const CheckLine* parent = parentOf(line);
  // Recurses up the ancestors, combining each quantity with its parent's through mulQuantity; a
  // parent not among the lines ends the chain.
  return parent ? mulQuantity(line.quantityMilli, effectiveQuantity(*parent)) : line.quantityMilli;
}

std::vector<const CheckLine*> pointersTo(std::span<const CheckLine> lines) {
  std::vector<const CheckLine*> pointers;
  pointers.reserve(lines.size());
  for (const auto& line : lines) pointers.push_back(&line);
  return pointers;
}

} // namespace kuvel::domain
