#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, optional pre-release and build) and their precedence.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::host {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease; // build metadata is not kept: it has no precedence

  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

std::optional<SemVer> parseSemVer(const std::string& text);

} // namespace kuvel::host
