// Name resolution for the relay's address check, through the system resolver.
#include "host/relay_policy.h"

#include "host/command_table.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>

namespace kuvel::host {

// Resolves `host` and `port` through getaddrinfo and returns every IPv4 and IPv6 stream address as
// numeric text with a host-order port, in the resolver's order. It throws CommandError when
// resolution fails or leaves no usable address.
std::vector<IpEndpoint> resolveWithSystem(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICSERV makes `port` a decimal number, so a service name such as "http" fails
  // resolution and throws.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
    throw CommandError(std::string("adres çözülemedi: ") + ::gai_strerror(error));
  }
  // The guard frees the list on every exit, including a throw from push_back.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(found, ::freeaddrinfo);
  std::vector<IpEndpoint> endpoints;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      endpoints.push_back({text, ntohs(in->sin_port)});
    } else if (a->ai_family == AF_INET6) {
      const auto* in = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
      ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
      endpoints.push_back({text, ntohs(in->sin6_port)});
    }
  }
  // Entries of any other family are skipped, so a list holding only those still throws here.
  if (endpoints.empty()) throw CommandError("adres çözülemedi: no address");
  return endpoints;
}

} // namespace kuvel::host
