#pragma once
// The hardware bridge's HTTP API for settings, reports and printing: each call answers the parsed
// body, or a BridgeError whose message is the Turkish text to show.
#include "fiscal/bridge_exchange.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <span>
#include <variant>

namespace kuvel::fiscal {

struct BridgeError {
  std::string message;
  bool operator==(const BridgeError&) const = default;
};

using BridgeAnswer = std::variant<boost::json::value, BridgeError>;
using BridgeDone = std::function<void(BridgeAnswer)>;

inline constexpr Millis kBridgeTimeout{15'000};
inline constexpr Millis kBridgeReportTimeout{120'000};

// 120 s for the routes on which the register prints (/x-report, /z-report, /fiscal-memory,
// /eru-copy, /report), 15 s for the others.
Millis bridgeTimeoutFor(std::string_view path);

// The text for a failed request: the time-out (naming `timeout` in seconds) or the bridge not
// reached, for a transport failure; "Köprü anahtarı yanlış." for 401; the body's `message` (else
// "Köprü hatası ({status})") and " [ecrError]" for any other status outside 200..299. Nothing for
// a success.
std::optional<std::string> bridgeErrorText(const BridgeOutcome& outcome, Millis timeout);

class BridgeClient {
public:
  explicit BridgeClient(BridgeLink link) : link_(std::move(link)) {}

  const BridgeEndpoint& endpoint() const { return link_.endpoint; }

  void info(BridgeDone done);
  void config(BridgeDone done);
  // `config`: Gmp3Address, Gmp3Port, EcrSerialNo, FooterLines.
  void saveConfig(boost::json::object config, BridgeDone done);
  // The `sections` list of the answer.
  void sections(BridgeDone done);
  // kind "X", or "Z" with a Z number.
  void report(std::string_view kind, std::optional<std::int64_t> zNo, BridgeDone done);
  void xReport(BridgeDone done);
  void zReport(BridgeDone done);
  void fiscalMemory(std::int64_t from, std::int64_t to, bool byDate, BridgeDone done);
  void eruCopy(std::int64_t eruNo, std::int64_t zNo, std::int64_t slipNo, BridgeDone done);
  void openCardApp(bool mealCard, BridgeDone done);
  void printers(BridgeDone done);
  void printRaw(std::string_view printer, std::span<const std::uint8_t> bytes, BridgeDone done);

  void request(std::string method, std::string path, std::optional<boost::json::value> body, BridgeDone done);

private:
  BridgeLink link_;
};

} // namespace kuvel::fiscal
