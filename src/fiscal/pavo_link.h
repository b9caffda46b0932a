#pragma once
// The way to a Pavo terminal: every call goes to the store hub, which holds the pairing with the
// terminal and relays the call to it, named by its IP address and port. Also the settings screens'
// pairing, connection check and kiosk mode, answered as texts for people.
#include "base/hub_route.h"
#include "domain/fiscal_device.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kuvel::fiscal {

struct PavoTerminal {
  std::string host; // the terminal's IP address
  int port = 4567;  // its secure port; 4568 is the unencrypted development port
};

// The terminal's answer. A hub that refuses the call as not paired (409) or bad (400) is read as
// an error envelope with the negative status as its code.
struct PavoEnvelope {
  bool hasError = false;
  std::int64_t errorCode = 0;
  std::string message;
  boost::json::value data; // null when the answer has none
};

// `ok` with the serial (pairing) or the success text; otherwise the text that says why not.
struct PavoTextAnswer {
  bool ok = false;
  std::string text;
  bool operator==(const PavoTextAnswer&) const = default;
};

// What the hub knows of its pairing with a terminal.
struct PavoPairing {
  bool paired = false;
  std::optional<std::string> serial;
  std::optional<std::string> lastSeenAt;
  bool operator==(const PavoPairing&) const = default;
};

inline constexpr std::string_view kPavoNoHubLink = "Cihaz henüz hazır değil (mağaza sunucusu bağlantısı yok).";

class PavoLink {
public:
  // An empty `send` stands for a runtime without a hub link yet.
  PavoLink(PavoTerminal terminal, HubSend send) : terminal_(std::move(terminal)), send_(std::move(send)) {}

  void setHub(HubSend send) { send_ = std::move(send); }
  const PavoTerminal& terminal() const { return terminal_; }

  // The envelope, or a failure: no hub link, no answer from the hub, or a refusal other than 400/409.
  void call(const std::string& method, boost::json::object input, domain::DeviceReply<PavoEnvelope> done);

  void pair(std::function<void(PavoTextAnswer)> done);
  // "Pavo bağlı" when the terminal answers a Ping cleanly.
  void ping(std::function<void(PavoTextAnswer)> done);
  // POST /v1/fiscal/pavo/status; nothing without a hub or on any other answer than 200.
  void status(std::function<void(std::optional<PavoPairing>)> done);
  // Unattended mode on the terminal (EnterKioskMode) or off (ExitKioskMode).
  void setKioskMode(bool on, std::function<void(PavoTextAnswer)> done);

private:
  boost::json::object address() const;
  // The hub's answer to a relay route, refusals with an empty message when the body has none.
  void relay(const std::string& path, boost::json::object body, std::function<void(HubReply)> done);
  void callRoute(const std::string& method, std::function<void(HubReply)> done);

  PavoTerminal terminal_;
  HubSend send_;
};

// The envelope of a 200 answer's body.
PavoEnvelope readPavoEnvelope(const boost::json::value& body);

} // namespace kuvel::fiscal
