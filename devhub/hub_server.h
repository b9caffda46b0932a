#pragma once
// kuvel-devhub's server: the store hub routes (event ordering, feed, live stream, heartbeat, order
// numbers, logs, availability, catalogue, role) and the cloud routes (activation, device profile), every signed route
// checked against the registered device keys.
#include "base/clock.h"
#include "base/http_server.h"
#include "devhub/hub_store.h"
#include "devhub/route_area.h"

#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::devhub {

struct HubSettings {
  std::string tenantId = "tenant-demo";
  std::string storeId = "0192f5a0-0000-7000-8000-000000000001";
  std::string storeName = "Kuvel Demo Kafe";
  std::string hubUrl;                        // given to devices at activation
  Millis signatureWindow = std::chrono::minutes(5); // how far a signature's time may be from the hub's
};

// Faults the hub can be told to show, so tests can see how devices live through them.
struct HubFaults {
  int refuseStatus = 0;         // answer every signed route with this status; 0: off
  Millis delay{0};              // answer every request after this wait
  bool reorderStream = false;   // live items go out in swapped pairs
  bool duplicateStream = false; // every live item goes out twice
  bool active = true;           // how /v1/role answers: "ACTIVE", or "STANDBY" when another hub took over
  std::vector<std::string> standbyUrls; // announced by /v1/role
};

class HubServer {
public:
  HubServer(boost::asio::io_context& io, HubStore& store, const Clock& clock, HubSettings settings);

  // Answers the port; the hub's own address is then http://address:port.
  unsigned short listen(const std::string& address, unsigned short port);
  void close() { server_.close(); }

  // Of a hub pair that shares its store: this hub waits as a standby (announced by the active one,
  // refusing device work) until it is promoted; the hub promoted last is the active one.
  void standBy();
  void promote();
  bool active();

  HubFaults& faults() { return faults_; }
  // Sends a live item held back for reordering.
  void flushStream();
  // Closes every live socket, as a network fault would.
  void dropStreams();

  // Creates `count` fresh codes for a device type ("POS", "KIOSK", ...); answers them.
  std::vector<std::string> issueCodes(const std::string& deviceType, int count = 1);

private:
  void handle(ServerRequest request, HttpServer::Respond respond);
  ServerResponse answer(const ServerRequest& request);
  ServerResponse role(const ServerRequest& request);
  ServerResponse catalog(const ServerRequest& request);
  ServerResponse update();
  Upgrade upgrade(const ServerRequest& request);

  // The device whose signature the request carries, or the refusal to answer.
  std::optional<Device> verify(const ServerRequest& request, std::string_view signedPath, const std::string& deviceId, const std::string& timestamp,
                               const std::string& signature, ServerResponse& refusal);
  std::optional<Device> verifyHeaders(const ServerRequest& request, ServerResponse& refusal);

  ServerResponse uploadEvents(const Device& device, const boost::json::value& body);
  ServerResponse feed(const ServerRequest& request);
  ServerResponse activate(const boost::json::value& body);
  ServerResponse profile(const Device& device);
  ServerResponse heartbeat();
  ServerResponse orderNumber(const boost::json::value& body);
  ServerResponse logs(const Device& device, const boost::json::value& body);
  ServerResponse availability(const ServerRequest& request);
  ServerResponse setAvailability(const Device& device, const boost::json::value& body);

  void publish(std::int64_t storeSeq, const std::string& eventJson);
  void sendToStreams(const std::string& item);

  HubStore& store_;
  const Clock& clock_;
  boost::asio::io_context& io_;
  HubSettings settings_;
  HubFaults faults_;
  std::string ownUrl_;
  std::optional<std::string> heldItem_;
  std::vector<std::weak_ptr<WebSocketPeer>> streams_;
  std::vector<std::unique_ptr<RouteArea>> areas_;
  HttpServer server_;
};

// A feed item as the hub serves it: {"storeSeq":N,"event":<the event's exact text>}.
std::string feedItemText(std::int64_t storeSeq, const std::string& eventJson);

} // namespace kuvel::devhub
