#pragma once
// A set of check lines seen as a tree: lines by identifier and the children of each in list order.
#include "domain/check.h"

#include <span>
#include <string_view>
#include <unordered_map>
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
  std::span<const CheckLine* const> lines_;
  std::unordered_map<std::string_view, const CheckLine*> byId_;
  std::unordered_map<std::string_view, std::vector<const CheckLine*>> children_;
};

std::vector<const CheckLine*> pointersTo(std::span<const CheckLine> lines);

} // namespace kuvel::domain
