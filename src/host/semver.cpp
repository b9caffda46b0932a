/*
 * Parses semantic-version text into SemVer and orders versions by precedence. parseSemVer first
 * strips and validates build metadata after '+', then pre-release identifiers after the first
 * remaining '-', and finally requires exactly three numeric core parts. The comparison orders by
 * the core triple, then ranks a release above its pre-releases, then compares pre-release
 * identifiers one by one.
 */
#include "host/semver.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace kuvel::host {
namespace {

bool allDigits(const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }); }

std::optional<std::uint64_t> numeric(const std::string& s) {
  // Rejects leading zeros such as "01" and more than 19 digits; 19 digits stay below 2^64, so
  // stoull cannot overflow.
  if (!allDigits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return std::nullopt;
  return std::stoull(s);
}

// Always returns at least one part: empty text gives one empty part and "a..b" gives "a", "", "b",
// which validIdentifier then rejects.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool validIdentifier(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

} // namespace

std::optional<SemVer> parseSemVer(const std::string& text) {
  std::string core = text;
  // '+' is cut first so a '-' inside build metadata is not read as a pre-release: "1.0.0+build-7"
  // has none.
  if (const auto plus = core.find('+'); plus != std::string::npos) {
    for (const auto& id : split(core.substr(plus + 1), '.'))
      if (!validIdentifier(id)) return std::nullopt;
    core.resize(plus);
  }
  SemVer version;
  if (const auto dash = core.find('-'); dash != std::string::npos) {
    version.preRelease = split(core.substr(dash + 1), '.');
    for (const auto& id : version.preRelease)
      if (!validIdentifier(id) || (allDigits(id) && !numeric(id))) return std::nullopt;
    core.resize(dash);
  }
  const auto numbers = split(core, '.');
  if (numbers.size() != 3) return std::nullopt;
  auto major = numeric(numbers[0]), minor = numeric(numbers[1]), patch = numeric(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); c != 0) return c;
  // A release ranks above its pre-releases.
  if (preRelease.empty() != other.preRelease.empty()) return preRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(preRelease.size(), other.preRelease.size()); ++i) {
    const std::string &a = preRelease[i], &b = other.preRelease[i];
    const bool aNum = allDigits(a), bNum = allDigits(b);
    if (aNum && bNum) {
      if (auto c = std::stoull(a) <=> std::stoull(b); c != 0) return c;
    } else if (aNum != bNum) {
      // A numeric identifier ranks below an alphanumeric one: "alpha.1" comes before "alpha.beta".
      return aNum ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a.compare(b) <=> 0; c != 0) {
      return c;
    }
  }
  // When every shared identifier ties, the longer list ranks higher: "1.0.0-alpha" comes before
  // "1.0.0-alpha.1".
  return preRelease.size() <=> other.preRelease.size();
}

} // namespace kuvel::host
