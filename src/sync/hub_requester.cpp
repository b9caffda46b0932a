/*
 * Sends signed requests to the hub: each gets signature headers over method, path, body and the
 * clock's current time in Unix milliseconds, goes through HttpClient, and comes back as a
 * HubAnswer. The callback holds the shared `alive_` flag, so answers arriving after the requester
 * is destroyed are dropped. signedStreamPath signs a socket path instead of headers.
 */
#include "sync/hub_requester.h"

#include "base/instant.h"
#include "sync/request_signing.h"

#include <boost/json/parse.hpp>

namespace kuvel::sync {

void HubRequester::request(const std::string& baseUrl, const std::string& method, const std::string& path, const std::string& body, Done done,
                           Millis timeout) {
  // Only the path is signed, not baseUrl, so the same signature holds whichever hub address is
  // used.
  ClientRequest request{method, baseUrl + path, signatureHeaders(method, path, body), body, timeout};
  if (!body.empty()) request.headers.emplace_back("content-type", "application/json");
  http_.send(std::move(request), [done = std::move(done), alive = alive_](std::optional<ClientResponse> response, std::string) {
    if (!*alive) return;
    if (!response) return done(std::nullopt);
    boost::system::error_code ec;
    // A body that is not JSON does not fail the request: the status still arrives with a null
    // body.
    auto parsed = boost::json::parse(response->body, ec);
    done(HubAnswer{response->status, ec ? boost::json::value(nullptr) : std::move(parsed)});
  });
}

std::vector<std::pair<std::string, std::string>> HubRequester::signatureHeaders(const std::string& method, const std::string& path,
                                                                              const std::string& body) const {
  const auto signature = signRequest(key_, deviceId_, method, path, body, unixMillis(clock_.now()));
  return {{"x-device-id", signature.deviceId}, {"x-timestamp", signature.timestamp}, {"x-signature", signature.signature}};
}

std::string HubRequester::signedStreamPath(const std::string& path) const { return signedPath(key_, deviceId_, path, unixMillis(clock_.now())); }

} // namespace kuvel::sync
