#pragma once
// One HTTP exchange with a fresh client: no connection reuse and no cookies between calls.
// The only door to the HTTP stack, so the stack's heavy templates stay in one source file.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuvel::host {

struct IpEndpoint {
  std::string address; // numeric IPv4 or IPv6 text
  std::uint16_t port = 0;
};

struct HttpCall {
  std::string method;
  std::string url; // absolute http:// or https:// address
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;               // bytes as sent; no body when absent
  std::chrono::milliseconds timeout{30000};      // the whole exchange, redirects included
  std::chrono::milliseconds connectLimit{30000}; // each connection set-up
  unsigned maxRedirects = 5;
  std::uint64_t bodyLimit = 10485760;
  // Asked before each request, the first and every redirect: throws to refuse the address, answers
  // the only endpoints the client may connect to, or nothing to let the client resolve the name.
  std::function<std::optional<std::vector<IpEndpoint>>(const std::string& url)> route;
};

struct HttpAnswer {
  unsigned status = 0;
  std::string contentType;
  std::optional<std::string> body; // absent when cut off, over the limit or unreadable
};

// Any response is an answer, whatever its status. Throws CommandError with the client's text when
// no response arrives (resolution, connection, TLS, time-out, too many redirects).
HttpAnswer httpExchange(const HttpCall& call);

} // namespace kuvel::host
