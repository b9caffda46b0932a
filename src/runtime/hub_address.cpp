#include "runtime/hub_address.h"

#include "base/turkish_text.h"

#include <cctype>

namespace kuvel::runtime {
namespace {

bool isHostCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '-';
}

} // namespace

std::optional<std::string> hubAddressFromInput(std::string_view typed) {
  std::string_view address = trimmed(typed);
  std::string_view rest;
  // With neither prefix, rest stays empty and the input is rejected below.
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.starts_with(scheme)) rest = address.substr(scheme.size());
  }
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  for (char c : rest) {
    if (!isHostCharacter(c)) return std::nullopt;
  }
  return std::string(address.substr(0, address.size() - (address.ends_with('/') ? 1 : 0)));
}

bool isSecureHubAddress(std::string_view address) {
  const auto text = trimmed(address);
  constexpr std::string_view scheme = "https://";
  if (text.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
  }
  return true;
}

} // namespace kuvel::runtime
