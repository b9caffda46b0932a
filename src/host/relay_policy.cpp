/*
 * Decides where plain-http relay requests may go. relayRoute parses host and port out of an http
 * URL, resolves them, and requires every resulting address to pass onStoreNetwork, which accepts
 * the private, loopback and link-local IPv4 ranges and only the IPv6 loopback.
 */
#include "host/relay_policy.h"

#include "host/command_table.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

namespace kuvel::host {

bool onStoreNetwork(const std::string& address) {
  in_addr v4{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    const std::uint32_t a = ntohl(v4.s_addr);
    auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0A80000, 16);
  }
  in6_addr v6{};
  // Only ::1 counts in IPv6; IPv4-mapped forms are not matched against the IPv4 ranges.
  return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

std::optional<std::vector<IpEndpoint>> relayRoute(const std::string& url, const Resolver& resolve) {
  if (url.starts_with("https://")) return std::nullopt;
  if (!url.starts_with("http://")) throw CommandError("yalnız http(s) adresleri");
  const std::string rest = url.substr(7);
  // The authority ends at the first '/', or at the end of the URL when there is no path.
  const std::string authority = rest.substr(0, rest.find('/'));
  // The port is what follows the last ":"; a bracketed IPv6 literal keeps its own colons.
  std::string host = authority, port = "80";
  if (const auto colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  auto endpoints = resolve(host, port);
  for (const auto& endpoint : endpoints) {
    // One address outside the store network refuses the whole URL, even if the others would pass.
    if (!onStoreNetwork(endpoint.address)) throw CommandError("şifresiz http yalnız mağaza ağında kullanılabilir");
  }
  return endpoints;
}

} // namespace kuvel::host
