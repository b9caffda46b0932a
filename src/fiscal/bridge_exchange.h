#pragma once
// One request to the hardware bridge, as the bridge client and the Inpos transport both send it:
// the bearer token, content-type only with a body, a time limit kept on the scheduler (so a relay
// that is slower to give up, or simulated time, decides nothing), and the body read as JSON.
#include "base/clock.h"
#include "base/http_client.h"
#include "fiscal/bridge_endpoint.h"

#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kuvel::fiscal {

using HttpDone = std::function<void(std::optional<ClientResponse>, std::string error)>;
// How requests reach the bridge: the core's HTTP client directly, or the host's HTTP relay. It
// answers once with the response (any status) or nothing and the reason.
using BridgeHttp = std::function<void(ClientRequest, HttpDone)>;

// The core's own HTTP client as the way to the bridge.
BridgeHttp directHttp(HttpClient& client);

struct BridgeLink {
  BridgeEndpoint endpoint;
  BridgeHttp http;
  Scheduler* scheduler = nullptr; // required: keeps the time limits
};

struct BridgeCall {
  std::string method = "GET";
  std::string path; // with its query
  std::optional<boost::json::value> body;
  Millis timeout{15'000};
};

struct BridgeReply {
  int status = 0;
  boost::json::value body; // null when it is not JSON
};

struct BridgeTransportFailure {
  bool timedOut = false;
  std::string error;
};

using BridgeOutcome = std::variant<BridgeReply, BridgeTransportFailure>;

// `done` runs once: with the reply, or with the failure; when the time limit passes first, with a
// time-out failure, and a later answer is dropped.
void exchangeWithBridge(const BridgeLink& link, BridgeCall call, std::function<void(BridgeOutcome)> done);

// Whole seconds of a time limit, as the time-out texts name them.
long long secondsOf(Millis timeout);

} // namespace kuvel::fiscal
