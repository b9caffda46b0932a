/*
 * Sends every terminal request as a POST to the store hub, with the terminal's host and port in
 * the body, and turns the hub's reply into what each caller needs. relay reduces the hub caller's
 * result to three cases: a refusal, the JSON body, or no answer. call and callRoute add a method
 * name and its input to the address and use the shared call route, while pair and status post only
 * the address to routes of their own. Each public method first checks for a hub link and answers
 * at once without one, sending nothing.
 */
#include "fiscal/pavo_link.h"

namespace json = boost::json;

namespace kuvel::fiscal {
namespace {

// The one hub route that carries any terminal method; the method name and its input travel in the
// body.
constexpr const char* kCallPath = "/v1/fiscal/pavo/call";

// Refusals keep an empty message when the body has none, so each use words that case itself.
std::string noGenericText(int) { return {}; }

// Falls back only on an empty text; a text of spaces is kept as it is.
std::string orText(const std::string& text, std::string fallback) { return text.empty() ? std::move(fallback) : text; }

} // namespace

// Fields the helpers don't find fall back to no error, code 0 and an empty message, so a body
// without HasError reads as success.
PavoEnvelope readPavoEnvelope(const json::value& body) {
  PavoEnvelope envelope;
  envelope.hasError = booleanAt(body, "HasError").value_or(false);
  envelope.errorCode = integerAt(body, "ErrorCode").value_or(0);
  envelope.message = textAt(body, "Message").value_or("");
  // Without a Data member the envelope keeps its default data, a null JSON value.
  if (const auto* data = memberOf(body, "Data")) envelope.data = *data;
  return envelope;
}

// The address every request body starts from; callers add method and input to this object.
json::object PavoLink::address() const { return {{"host", terminal_.host}, {"port", terminal_.port}}; }

void PavoLink::relay(const std::string& path, json::object body, std::function<void(HubReply)> done) {
  // The parse step wraps any answer body unchanged, so no body is rejected here for its shape.
  HubCaller(send_, noGenericText)
      .post<json::value>(path, body, [](const json::value& answer) { return std::optional<json::value>(answer); },
                         [done = std::move(done)](HubResult<json::value> result) {
                           // A refusal is checked before a value; a result holding neither reaches
                           // the caller as NoHubAnswer.
                           if (const auto* refusal = result.refusal()) return done(*refusal);
                           if (const auto* value = result.value()) return done(*value);
                           done(NoHubAnswer{});
                         });
}

void PavoLink::callRoute(const std::string& method, std::function<void(HubReply)> done) {
  auto body = address();
  body["method"] = method;
  // Methods sent this way take no arguments, so their input is an empty object.
  body["input"] = json::object();
  relay(kCallPath, std::move(body), std::move(done));
}

void PavoLink::call(const std::string& method, json::object input, domain::DeviceReply<PavoEnvelope> done) {
  // Without a hub link, done runs at once with the failure.
  if (!send_) return done(domain::DeviceFailure{std::string(kPavoNoHubLink)});
  auto body = address();
  body["method"] = method;
  body["input"] = std::move(input);
  relay(kCallPath, std::move(body), [done = std::move(done)](HubReply reply) {
    if (std::holds_alternative<NoHubAnswer>(reply)) return done(domain::DeviceFailure{"Mağaza sunucusuna (hub) ulaşılamadı; Pavo'ya sorulamadı."});
    if (const auto* refusal = std::get_if<HubRefusal>(&reply)) {
      // 409 and 400 become an error envelope with the status negated, so a 409 reads as errorCode
      // -409, with the refusal's message, else its error text, else a generic text.
      if (refusal->status == 409 || refusal->status == 400) {
        PavoEnvelope envelope{true, -refusal->status, orText(refusal->message, orText(refusal->error, "Pavo isteği kabul edilmedi.")), nullptr};
        return done(std::move(envelope));
      }
      // Any other status is a device failure; a 502 with no message reads "Pavo: hub HTTP 502".
      return done(domain::DeviceFailure{orText(refusal->message, "Pavo: hub HTTP " + std::to_string(refusal->status))});
    }
    // Only a JSON value can be left here, since the other two alternatives returned above.
    done(readPavoEnvelope(std::get<json::value>(reply)));
  });
}

void PavoLink::pair(std::function<void(PavoTextAnswer)> done) {
  if (!send_) return done({false, std::string(kPavoNoHubLink)});
  relay("/v1/fiscal/pavo/pair", address(), [done = std::move(done)](HubReply reply) {
    if (std::holds_alternative<NoHubAnswer>(reply)) return done({false, "Mağaza sunucusuna ulaşılamadı."});
    if (const auto* refusal = std::get_if<HubRefusal>(&reply)) return done({false, orText(refusal->message, hubHttpText(refusal->status))});
    // An answer without a serial text is worded the same as an unreachable hub.
    const auto serial = textAt(std::get<json::value>(reply), "serial");
    if (!serial) return done({false, "Mağaza sunucusuna ulaşılamadı."});
    done({true, *serial});
  });
}

void PavoLink::ping(std::function<void(PavoTextAnswer)> done) {
  if (!send_) return done({false, "Mağaza sunucusu (hub) yok"});
  callRoute("Ping", [done = std::move(done)](HubReply reply) {
    if (std::holds_alternative<NoHubAnswer>(reply)) return done({false, "Mağaza sunucusu (hub) yok"});
    if (const auto* refusal = std::get_if<HubRefusal>(&reply))
      return done({false, refusal->status == 409 ? "Pavo eşleşmemiş" : orText(refusal->message, "Pavo'ya ulaşılamıyor")});
    const auto envelope = readPavoEnvelope(std::get<json::value>(reply));
    // An error envelope from Ping without a message is also worded as not paired.
    if (envelope.hasError) return done({false, orText(envelope.message, "Pavo eşleşmemiş")});
    done({true, "Pavo bağlı"});
  });
}

void PavoLink::status(std::function<void(std::optional<PavoPairing>)> done) {
  if (!send_) return done(std::nullopt);
  relay("/v1/fiscal/pavo/status", address(), [done = std::move(done)](HubReply reply) {
    // Refusals and no answer both end as nullopt; only a JSON body yields a pairing.
    const auto* body = std::get_if<json::value>(&reply);
    if (!body) return done(std::nullopt);
    // paired defaults to false; serial and lastSeenAt stay empty unless found as text.
    done(PavoPairing{booleanAt(*body, "paired").value_or(false), textAt(*body, "serial"), textAt(*body, "lastSeenAt")});
  });
}

void PavoLink::setKioskMode(bool on, std::function<void(PavoTextAnswer)> done) {
  if (!send_) return done({false, "Mağaza sunucusu (hub) yok"});
  // on is captured so the success text matches the direction asked.
  callRoute(on ? "EnterKioskMode" : "ExitKioskMode", [on, done = std::move(done)](HubReply reply) {
    if (std::holds_alternative<NoHubAnswer>(reply)) return done({false, "Mağaza sunucusu (hub) yok"});
    if (const auto* refusal = std::get_if<HubRefusal>(&reply)) return done({false, orText(refusal->message, hubHttpText(refusal->status))});
    const auto envelope = readPavoEnvelope(std::get<json::value>(reply));
    // An error without a message shows its code, e.g. "Pavo kabul etmedi (12)" for errorCode 12.
    if (envelope.hasError) return done({false, orText(envelope.message, "Pavo kabul etmedi (" + std::to_string(envelope.errorCode) + ")")});
    done({true, on ? "Pavo kiosk modunda (gözetimsiz)." : "Pavo kiosk modundan çıktı."});
  });
}

} // namespace kuvel::fiscal
