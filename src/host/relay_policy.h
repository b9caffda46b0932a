#pragma once
// Which addresses the HTTP relay may reach: https anywhere, plain http only the store's own
// network (10/8, 127/8, 169.254/16, 172.16/12, 192.168/16 and ::1), every resolved address checked.
#include "host/http_client.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::host {

// Resolves a host and port text to numeric endpoints; throws CommandError with the resolver's text.
using Resolver = std::function<std::vector<IpEndpoint>(const std::string& host, const std::string& port)>;

std::vector<IpEndpoint> resolveWithSystem(const std::string& host, const std::string& port);

bool onStoreNetwork(const std::string& address);

// Nothing for https (the client resolves and verifies the certificate); for plain http the checked
// endpoints, the only ones the client may connect to. Throws CommandError with the refusal's text.
std::optional<std::vector<IpEndpoint>> relayRoute(const std::string& url, const Resolver& resolve = resolveWithSystem);

} // namespace kuvel::host
