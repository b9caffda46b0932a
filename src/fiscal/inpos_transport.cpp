#include "fiscal/inpos_transport.h"

#include "fiscal/bridge_client.h"

namespace kuvel::fiscal {

void InposTransport::request(std::string method, std::string path, std::optional<boost::json::value> body, Done done) {
  // Reports keep the bridge client's 120 s: the register prints them, and a Z report given up on
  // while it prints would be taken again.
  const Millis timeout = path == "/sale" ? kInposSaleTimeout : bridgeTimeoutFor(path);
  BridgeCall call{std::move(method), path, std::move(body), timeout};
  exchangeWithBridge(link_, std::move(call), [timeout, path, done = std::move(done)](BridgeOutcome outcome) {
    if (auto* reply = std::get_if<BridgeReply>(&outcome)) return done(std::move(*reply));
    const auto& failure = std::get<BridgeTransportFailure>(outcome);
    if (failure.timedOut)
      return done(domain::DeviceFailure{"Donanım köprüsü " + std::to_string(secondsOf(timeout)) + " sn içinde cevap vermedi (" + path + ")"});
    done(domain::DeviceFailure{failure.error});
  });
}

} // namespace kuvel::fiscal
