/*
 * Carries out http_request. It reads the JSON request, checks the method and header names and
 * values, re-encodes the body for its Content-Type, and runs the exchange. For plain http, the
 * exchange may only use endpoints that relayRoute has resolved and checked. The answer body is
 * decoded to text and returned with the status. Address refusals are thrown before anything is
 * sent.
 */
#include "host/relay.h"

#include "host/charset.h"
#include "host/command_table.h"
#include "host/http_client.h"
#include "host/relay_policy.h"

#include <boost/beast/core/string.hpp>
#include <boost/json/object.hpp>

#include <cstring>

namespace json = boost::json;

namespace kuvel::host {
namespace {

// 10 MiB (10 * 1024 * 1024) is the largest answer body accepted.
constexpr std::uint64_t kBodyLimit = 10485760;

[[noreturn]] void badRequest(const char* field) {
  throw CommandError(std::string("invalid args `request` for command `http_request`: `") + field + "` missing or of the wrong type");
}

bool isToken(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    // c <= 32 is tested first, which also keeps byte 0 away from strchr, since strchr would match
    // the string's terminator.
    if (c <= 32 || c >= 127 || std::strchr("\"(),/:;<=>?@[\\]{}", c)) return false;
  }
  return true;
}

// A line break in a header or the method would let the caller write requests of its own.
bool isFieldValue(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

// method and url are required strings. headers, body and timeout_ms may be missing or null. Any
// other type is refused, naming the field.
HttpCall readRequest(const json::object& request) {
  HttpCall call;
  const auto* method = request.if_contains("method");
  if (!method || !method->is_string()) badRequest("method");
  call.method = std::string(method->get_string());
  const auto* url = request.if_contains("url");
  if (!url || !url->is_string()) badRequest("url");
  call.url = std::string(url->get_string());
  if (const auto* headers = request.if_contains("headers"); headers && !headers->is_null()) {
    if (!headers->is_object()) badRequest("headers");
    for (const auto& [name, value] : headers->get_object()) {
      if (!value.is_string()) badRequest("headers");
      call.headers.emplace_back(std::string(name), std::string(value.get_string()));
    }
  }
  if (const auto* body = request.if_contains("body"); body && !body->is_null()) {
    if (!body->is_string()) badRequest("body");
    call.body = std::string(body->get_string());
  }
  if (const auto* timeout = request.if_contains("timeout_ms"); timeout && !timeout->is_null()) {
    // Longer than any real wait; keeps the deadline arithmetic inside the clock's range.
    constexpr std::uint64_t kLongest = 365ull * 24 * 3600 * 1000;
    // Non-negative integers are accepted whether JSON parsed them as signed or unsigned, and they
    // are capped at 31,536,000,000 ms. Negative numbers and doubles are refused.
    if (timeout->is_uint64()) call.timeout = std::chrono::milliseconds(std::min(timeout->get_uint64(), kLongest));
    else if (timeout->is_int64() && timeout->get_int64() >= 0) call.timeout = std::chrono::milliseconds(std::min(static_cast<std::uint64_t>(timeout->get_int64()), kLongest));
    else badRequest("timeout_ms");
  }
  return call;
}

} // namespace

json::value relayRequest(const Args& args) {
  HttpCall call = readRequest(args.object("request"));
  // Resolving and checking the URL comes before the method and header checks, so an address
  // refusal is thrown first.
  auto firstRoute = relayRoute(call.url);

  if (!isToken(call.method)) throw CommandError("invalid HTTP method");
  std::string contentType;
  for (const auto& [name, value] : call.headers) {
    if (!isToken(name) || !isFieldValue(value)) throw CommandError("invalid header " + name);
    // If Content-Type repeats with different case, the last one wins.
    if (boost::beast::iequals(name, "content-type")) contentType = value;
  }
  if (call.body) call.body = encodeText(*call.body, contentType);
  call.bodyLimit = kBodyLimit;
  // The original URL reuses its already checked endpoints instead of resolving again; any other
  // URL the client asks about is resolved and checked afresh.
  call.route = [first = call.url, firstRoute](const std::string& url) { return url == first ? firstRoute : relayRoute(url); };

  const HttpAnswer answer = httpExchange(call);
  std::optional<std::string> text;
  // An answer without a body gives an empty text.
  if (answer.body) text = decodeText(*answer.body, answer.contentType);
  return json::object{{"status", static_cast<std::int64_t>(answer.status)}, {"body", text.value_or("")}};
}

} // namespace kuvel::host
