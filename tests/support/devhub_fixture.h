#pragma once
// A development hub in this process, served over real HTTP and WebSocket on loopback, and devices
// that enrol with it and sign what they send.
#include "base/base64.h"
#include "base/clock.h"
#include "base/http_client.h"
#include "base/instant.h"
#include "devhub/hub_server.h"
#include "events/event_factory.h"
#include "support/temp_folder.h"
#include "sync/request_signing.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace kuvel::test {

using namespace std::chrono_literals;


struct Hub {
  TempFolder folder;
  boost::asio::io_context io;
  SystemClock clock;
  // The hub's own time: the system's, or the devices' simulated time when the test needs the hub's
  // records (a terminal's reports, say) and the devices' to share one clock.
  const Clock& hubClock = clock;
  devhub::HubStore store{folder / "devhub.sqlite"};
  devhub::HubServer server{io, store, hubClock, {}};

  Hub() = default;
  explicit Hub(const Clock& shared) : hubClock(shared) {}
  HttpClient client{io};
  std::string base = "http://127.0.0.1:" + std::to_string(server.listen("127.0.0.1", 0));

  // The number a counting query on the hub's database gives, or -1.
  std::int64_t count(const char* sql) {
    SqliteStatement read(store.db(), sql);
    return read.step() ? read.integer(0) : -1;
  }

  boost::json::value call(const std::string& method, const std::string& path, const std::string& body = "", std::vector<std::pair<std::string, std::string>> headers = {},
                   int* status = nullptr) {
    std::optional<ClientResponse> answer;
    bool done = false;
    client.send({method, base + path, std::move(headers), body}, [&](std::optional<ClientResponse> r, std::string) {
      answer = std::move(r);
      done = true;
    });
    while (!done && io.run_one_for(5s)) {
    }
    if (!answer) return "no answer";
    if (status) *status = answer->status;
    return answer->body.empty() ? boost::json::value(nullptr) : boost::json::parse(answer->body);
  }
};

// A device that enrolled with a code and signs what it sends.
struct Device {
  Hub& hub;
  Ed25519KeyPair keys = generateEd25519();
  Ed25519Signer signer = *Ed25519Signer::fromPkcs8(keys.privatePkcs8);
  std::string id;
  SimulatedTime time{std::chrono::system_clock::now()};
  std::optional<events::EventFactory> factory;

  Device(Hub& h, const std::string& type) : hub(h) {
    const auto code = hub.server.issueCodes(type).front();
    const auto answer = hub.call("POST", "/v1/devices/activate",
                                 boost::json::serialize(boost::json::object{{"code", code}, {"name", "Kasa 1"}, {"platform", "LINUX"}, {"publicKey", base64UrlEncode(keys.publicRaw)}, {"expect", "DEVICE"}}));
    id = std::string(answer.at("deviceId").as_string());
    factory.emplace(events::DeviceIdentity{"tenant-demo", "store-1", id}, 0, time);
  }

  boost::json::value signedCall(const std::string& method, const std::string& path, const std::string& body = "", int* status = nullptr) {
    const auto h = sync::signRequest(signer, id, method, path, body, unixMillis(std::chrono::system_clock::now()));
    return hub.call(method, path, body, {{"x-device-id", h.deviceId}, {"x-timestamp", h.timestamp}, {"x-signature", h.signature}, {"content-type", "application/json"}}, status);
  }

  boost::json::value upload(const std::vector<events::Event>& batch) {
    std::string body = R"({"events":[)";
    for (std::size_t i = 0; i < batch.size(); ++i) body += (i ? "," : "") + batch[i].json();
    return signedCall("POST", "/v1/events", body + "]}");
  }

  events::Event closeCheck() { return factory->create("check-1", "CHECK_CLOSED", {}); }
};


// Runs the io_context until `done` holds or 5 s pass without anything to do.
template <class Condition> void runUntil(boost::asio::io_context& io, Condition done) {
  while (!done() && io.run_one_for(std::chrono::seconds(5))) {
  }
}

// Runs devices against the hub on simulated time: the network, then `settle` (the devices' disks),
// then 50 ms of time, until `done` holds or 4000 rounds pass. Answers whether it holds.
template <class Settle, class Condition> bool pumpUntil(boost::asio::io_context& io, SimulatedTime& time, Settle settle, Condition done) {
  for (int step = 0; step < 4000 && !done(); ++step) {
    io.run_for(std::chrono::milliseconds(1));
    settle();
    time.advance(std::chrono::milliseconds(50));
  }
  return done();
}

} // namespace kuvel::test
