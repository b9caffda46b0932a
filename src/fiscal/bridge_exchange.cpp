/*
 * Sends one call to the hardware bridge and races the answer against a scheduler timer. The HTTP
 * callback and the timer share one Pending record. Whichever reaches finish first delivers the
 * outcome, and the other finds it already finished.
 */
#include "fiscal/bridge_exchange.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <memory>

namespace kuvel::fiscal {

BridgeHttp directHttp(HttpClient& client) {
  // The client is captured by reference, so it must outlive every BridgeHttp made from it.
  return [&client](ClientRequest request, HttpDone done) { client.send(std::move(request), std::move(done)); };
}

// Rounds to the nearest second: 15000 ms gives 15, 1499 gives 1 and 1500 gives 2.
long long secondsOf(Millis timeout) { return (timeout.count() + 500) / 1000; }

void exchangeWithBridge(const BridgeLink& link, BridgeCall call, std::function<void(BridgeOutcome)> done) {
  ClientRequest request;
  request.method = call.method;
  request.url = link.endpoint.url + call.path;
  request.headers.emplace_back("authorization", "Bearer " + link.endpoint.token);
  if (call.body) {
    request.headers.emplace_back("content-type", "application/json");
    request.body = boost::json::serialize(*call.body);
  }
  // The scheduler's timer decides; the connection itself may linger a little longer.
  request.timeout = call.timeout + Millis{5'000};

  // Whichever comes first, the answer or the time limit, answers; the other finds it done.
  struct Pending {
    std::function<void(BridgeOutcome)> done;
    Scheduler* scheduler;
    Scheduler::TimerId timer = 0;
    bool finished = false;
    void finish(BridgeOutcome outcome) {
      if (finished) return;
      finished = true;
      scheduler->cancel(timer);
      // The callback is moved out before it runs, so Pending stops holding it, and what it
      // captured, once it has answered.
      auto callback = std::move(done);
      callback(std::move(outcome));
    }
  };
  // Shared by the timer and the HTTP callback, so it lives until both have let go of it.
  auto pending = std::make_shared<Pending>();
  pending->done = std::move(done);
  pending->scheduler = link.scheduler;
  pending->timer = link.scheduler->after(call.timeout, [pending] { pending->finish(BridgeTransportFailure{true, "time-out"}); });

  link.http(std::move(request), [pending](std::optional<ClientResponse> response, std::string error) {
    if (!response) return pending->finish(BridgeTransportFailure{false, std::move(error)});
    boost::system::error_code ec;
    boost::json::value body = boost::json::parse(response->body, ec);
    // A body that is not JSON becomes null, and the status is still delivered.
    if (ec) body = nullptr;
    pending->finish(BridgeReply{response->status, std::move(body)});
  });
}

} // namespace kuvel::fiscal
