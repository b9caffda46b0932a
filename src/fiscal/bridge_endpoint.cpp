/*
 * Decides which address reaches the hardware bridge. It cleans addresses an operator types and
 * recognises loopback hosts. For a page served from another machine, it routes a loopback bridge
 * through that page's origin.
 */
#include "fiscal/bridge_endpoint.h"

#include "base/turkish_text.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>
#include <optional>

namespace kuvel::fiscal {
namespace {

std::optional<std::string> hostOf(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  // Text that is not a URI with an authority, such as "localhost:8790" with no scheme, gives
  // nothing, and bridgeUrlForPage then keeps the address unchanged.
  if (!parsed || !parsed->has_authority()) return std::nullopt;
  return std::string(parsed->encoded_host_address());
}

} // namespace

BridgeEndpoint defaultBridgeEndpoint() { return BridgeEndpoint{std::string(kDefaultBridgeUrl), ""}; }

std::string cleanBridgeUrl(std::string_view url) {
  std::string_view text = trimmed(url);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

bool isLoopbackHost(std::string_view host) {
  std::string lower(host);
  // Compared without regard to case, so "LocalHost" counts; other 127.x addresses do not.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "localhost" || lower == "127.0.0.1" || lower == "::1" || lower == "[::1]";
}

std::string bridgeUrlForPage(std::string_view url, std::string_view pageOrigin) {
  const auto bridgeHost = hostOf(url);
  const auto pageHost = hostOf(pageOrigin);
  if (!bridgeHost || !pageHost || !isLoopbackHost(*bridgeHost) || isLoopbackHost(*pageHost)) return std::string(url);
  // The bridge's own port is dropped entirely, and the page origin, with its trailing slashes
  // removed, gets /hardware-bridge appended.
  return cleanBridgeUrl(pageOrigin) + "/hardware-bridge";
}

} // namespace kuvel::fiscal
