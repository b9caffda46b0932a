#pragma once
// Where the hardware bridge is: its base address and bearer token. The bridge is a local service on
// a store PC that drives the wired fiscal register and the PC's printers.
#include <boost/describe/class.hpp>

#include <string>
#include <string_view>

namespace kuvel::fiscal {

struct BridgeEndpoint {
  std::string url; // without trailing "/"
  std::string token; // may be empty
  bool operator==(const BridgeEndpoint&) const = default;
};
BOOST_DESCRIBE_STRUCT(BridgeEndpoint, (), (url, token))

inline constexpr std::string_view kDefaultBridgeUrl = "http://127.0.0.1:8790";

// The bridge on this PC: 127.0.0.1:8790, plain HTTP, no token.
BridgeEndpoint defaultBridgeEndpoint();

// An operator's address: trimmed, every trailing "/" removed.
std::string cleanBridgeUrl(std::string_view url);

// Whether a host name is this machine's loopback: localhost, 127.0.0.1, ::1 or [::1].
bool isLoopbackHost(std::string_view host);

// The address a page served from `pageOrigin` (scheme://host[:port]) uses for `url`: a loopback
// bridge seen from a page that did not come from this machine is the main PC's bridge, reached as
// the page's own origin followed by /hardware-bridge. Otherwise `url` as it is.
std::string bridgeUrlForPage(std::string_view url, std::string_view pageOrigin);

} // namespace kuvel::fiscal
