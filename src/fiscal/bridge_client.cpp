/*
 * Wraps the hardware bridge's routes as typed calls that all pass through request. request picks
 * the time limit from the path, sends the call through exchangeWithBridge, and returns either the
 * reply's JSON body or a BridgeError with the text to show. That text is built from the same time
 * limit.
 */
#include "fiscal/bridge_client.h"

#include "base/base64.h"
#include "base/hub_route.h"

namespace kuvel::fiscal {
namespace json = boost::json;

Millis bridgeTimeoutFor(std::string_view path) {
  // Matched as path prefixes, so a query is ignored: "/report?kind=Z&z=12" gets the report limit,
  // while "/print" gets the default.
  for (std::string_view slow : {"/x-report", "/z-report", "/fiscal-memory", "/eru-copy", "/report"})
    if (path.starts_with(slow)) return kBridgeReportTimeout;
  return kBridgeTimeout;
}

std::optional<std::string> bridgeErrorText(const BridgeOutcome& outcome, Millis timeout) {
  if (const auto* failure = std::get_if<BridgeTransportFailure>(&outcome)) {
    // The seconds come from the limit passed in, so 120000 ms reads as 120.
    if (failure->timedOut)
      return "Donanım köprüsü " + std::to_string(secondsOf(timeout)) +
             " sn içinde cevap vermedi. Köprü ya da yazarkasa takılmış olabilir; cihazı ve köprüyü kontrol edin.";
    return std::string("Donanım köprüsüne ulaşılamadı: Donanım köprüsü (HardwareBridge) bu bilgisayarda çalışıyor mu?");
  }
  const auto& reply = std::get<BridgeReply>(outcome);
  // Any 2xx status is a success, whatever the body holds.
  if (reply.status >= 200 && reply.status < 300) return std::nullopt;
  if (reply.status == 401) return std::string("Köprü anahtarı yanlış.");
  // A 503 whose body has no text message reads "Köprü hatası (503)"; an ecrError text is then
  // added in brackets.
  std::string text = textAt(reply.body, "message").value_or("Köprü hatası (" + std::to_string(reply.status) + ")");
  if (auto ecrError = textAt(reply.body, "ecrError")) text += " [" + *ecrError + "]";
  return text;
}

void BridgeClient::request(std::string method, std::string path, std::optional<json::value> body, BridgeDone done) {
  // The same limit feeds the call and the error text, so the message names the limit that actually
  // applied.
  const Millis timeout = bridgeTimeoutFor(path);
  BridgeCall call{std::move(method), std::move(path), std::move(body), timeout};
  exchangeWithBridge(link_, std::move(call), [timeout, done = std::move(done)](BridgeOutcome outcome) {
    if (auto error = bridgeErrorText(outcome, timeout)) return done(BridgeError{std::move(*error)});
    // On success the body is passed on, as null when the bridge's reply was not JSON.
    done(std::move(std::get<BridgeReply>(outcome).body));
  });
}

void BridgeClient::info(BridgeDone done) { request("GET", "/info", std::nullopt, std::move(done)); }
void BridgeClient::config(BridgeDone done) { request("GET", "/config", std::nullopt, std::move(done)); }
void BridgeClient::saveConfig(json::object config, BridgeDone done) { request("POST", "/config", json::value(std::move(config)), std::move(done)); }

void BridgeClient::sections(BridgeDone done) {
  request("GET", "/sections", std::nullopt, [done = std::move(done)](BridgeAnswer answer) {
    // Only a success is reduced to its sections array, or to an empty array when arrayAt finds
    // none; an error passes through unchanged.
    if (auto* body = std::get_if<json::value>(&answer)) return done(json::value(arrayAt(*body, "sections").value_or(json::array())));
    done(std::move(answer));
  });
}

void BridgeClient::report(std::string_view kind, std::optional<std::int64_t> zNo, BridgeDone done) {
  // z carries zNo as decimal text when zNo is set; kind is sent as given.
  const auto path = pathWithQuery("/report", {{"kind", std::string(kind)}, {"z", zNo ? std::optional(std::to_string(*zNo)) : std::nullopt}});
  request("GET", path, std::nullopt, std::move(done));
}

// An empty object is still a body, so these requests carry the JSON content type.
void BridgeClient::xReport(BridgeDone done) { request("POST", "/x-report", json::value(json::object()), std::move(done)); }
void BridgeClient::zReport(BridgeDone done) { request("POST", "/z-report", json::value(json::object()), std::move(done)); }

void BridgeClient::fiscalMemory(std::int64_t from, std::int64_t to, bool byDate, BridgeDone done) {
  request("POST", "/fiscal-memory", json::value(json::object{{"from", from}, {"to", to}, {"byDate", byDate}}), std::move(done));
}

void BridgeClient::eruCopy(std::int64_t eruNo, std::int64_t zNo, std::int64_t slipNo, BridgeDone done) {
  request("POST", "/eru-copy", json::value(json::object{{"eruNo", eruNo}, {"zNo", zNo}, {"slipNo", slipNo}}), std::move(done));
}

void BridgeClient::openCardApp(bool mealCard, BridgeDone done) {
  request("POST", "/card-app", json::value(json::object{{"mealCard", mealCard}}), std::move(done));
}

void BridgeClient::printers(BridgeDone done) { request("GET", "/printers", std::nullopt, std::move(done)); }

void BridgeClient::printRaw(std::string_view printer, std::span<const std::uint8_t> bytes, BridgeDone done) {
  // The raw bytes travel base64-encoded in data, next to the printer name.
  request("POST", "/print", json::value(json::object{{"printer", printer}, {"data", base64Encode(bytes)}}), std::move(done));
}

} // namespace kuvel::fiscal
