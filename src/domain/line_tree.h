#pragma once
// A set of check lines seen as a tree: lines by identifier and the children of each in list order.
#include "domain/check.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kuvel::domain {

class LineTree {
public:
  // LINE_NOT_FOUND when a line's parent is not among the lines, unless the parent may be elsewhere.
  enum class Parents { REQUIRED, MAY_BE_ELSEWHERE };
  explicit LineTree(std::span<const CheckLine* const> lines, Parents parents = Parents::REQUIRED);

  std::span<const CheckLine* const> lines() const { return lines_; }
  const CheckLine* find(std::string_view id) const;
  const CheckLine* parentOf(const CheckLine& line) const;
  std::span<const CheckLine* const> childrenOf(const CheckLine& line) const;
  std::int64_t effectiveQuantity(const CheckLine& line) const;

private:
  // Position of the line with this identifier (the first, should two share it), or npos.
  std::size_t indexOf(std::string_view id) const;

  // Flat arrays rather than hash maps: a tree is built for every totals recompute, usually over a
  // handful of lines.
  std::span<const CheckLine* const> lines_;
  std::vector<std::pair<std::string_view, std::size_t>> byId_; // sorted by identifier, then position
  std::vector<std::size_t> childStart_; // children of line i: children_[childStart_[i] .. childStart_[i + 1])
  std::vector<const CheckLine*> children_; // grouped by parent, in list order
};

std::vector<const CheckLine*> pointersTo(std::span<const CheckLine> lines);

} // namespace kuvel::domain
