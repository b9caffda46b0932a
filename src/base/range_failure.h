#pragma once
// The failure of the arithmetic and identifier helpers: a value outside the safe range, a division
// by zero, bad weights, a text that is no identifier. It marks a programming or data fault and is
// never shown to a person as it is, unlike DomainError.
#include <stdexcept>
#include <string>

namespace kuvel {

class RangeFailure : public std::range_error {
public:
  explicit RangeFailure(const std::string& message) : std::range_error(message) {}
};

} // namespace kuvel
