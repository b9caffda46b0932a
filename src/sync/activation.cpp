/*
 * Enrols the device with the cloud and keeps its stored pairing record. activateDevice makes an
 * Ed25519 key pair and asks the host for the platform. It then posts the activation code through
 * the host's http_request relay. On success it stores the cloud's answer, with local fields and
 * the private key added, under kPairingKey, and reports success only after that write.
 * refreshDeviceProfile signs a GET of the device's profile with the stored key and rewrites the
 * record only when the type or number range differs. pairing and setHubUrl read and rewrite the
 * same stored JSON text.
 */
#include "sync/activation.h"

#include "base/base64.h"
#include "base/ed25519.h"
#include "base/hub_route.h"
#include "base/instant.h"
#include "base/turkish_text.h"
#include "sync/request_signing.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <map>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// Cloud error codes mapped to the Turkish messages shown to the user; a code not listed here falls
// back to the body's own message.
const std::map<std::string, std::string, std::less<>> kRefusals{
    {"CODE_UNKNOWN", "Kod bulunamadı; yönetim panelindeki kodu kontrol edin."},
    {"CODE_USED", "Bu kod daha önce kullanılmış; yeni kod üretin."},
    {"CODE_EXPIRED", "Kodun süresi dolmuş; yeni kod üretin."},
    {"CODE_IS_HUB", "Bu kod mağaza sunucusu (hub) kurulumu için; cihaz için panelde Cihaz ekle ile kod üretin. Kod kullanılmadı."},
};

// Uppercases byte by byte through std::toupper on unsigned char, so only ASCII letters change;
// e.g. "ab12" becomes "AB12".
std::string upperAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The text member of a JSON value, or an empty string when textAt answers nothing; callers treat
// empty as absent.
std::string member(const json::value& body, const char* name) { return textAt(body, name).value_or(""); }

// The relay's answer {status, body}: the body text read as JSON (null when it is not).
struct Relayed {
  std::int64_t status = 0;
  json::value body;
};

// Status stays 0 and body null when the answer is not an object or lacks those members. A body
// string that fails to parse also becomes null, so callers can test is_object().
Relayed relayed(const json::value& answer) {
  Relayed out;
  const auto* o = answer.if_object();
  if (!o) return out;
  if (const auto* s = o->if_contains("status"); s && s->is_int64()) out.status = s->get_int64();
  if (const auto* b = o->if_contains("body"); b && b->is_string()) {
    boost::system::error_code ec;
    out.body = json::parse(b->get_string(), ec);
    if (ec) out.body = nullptr;
  }
  return out;
}

// The orderNumberRange member, or null when the value is not an object or has none; it is used on
// both the stored record and the cloud's answer.
json::value rangeOf(const json::value& value) {
  const auto* o = value.if_object();
  return o && o->contains("orderNumberRange") ? o->at("orderNumberRange") : json::value(nullptr);
}

// A member of a range object, or null. Callers compare results with ==, so a bound missing on both
// sides counts as equal.
json::value bound(const json::value& range, const char* name) {
  const auto* o = range.if_object();
  const auto* v = o ? o->if_contains(name) : nullptr;
  return v ? *v : json::value(nullptr);
}

} // namespace

// Trims first, then strips every trailing slash; e.g. " x// " becomes "x".
std::string withoutTrailingSlashes(std::string_view address) {
  std::string text(trimmed(address));
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

void Activation::activateDevice(const std::string& cloudUrl, const std::string& code, const std::string& deviceName, const std::string& hubUrl,
                                std::function<void(ActivationResult)> done) {
  // The key pair is made before any request: the public half goes in the activation body and the
  // private half into the stored record. A failed activation discards both.
  const auto keys = generateEd25519();
  const std::string base = withoutTrailingSlashes(cloudUrl);
  const std::string name(trimmed(deviceName));
  // When the host's platform call fails, the body falls back to WINDOWS. The lambdas capture by
  // value because they run after this function has returned.
  host_.call("device_platform", {}, [=, this, done = std::move(done)](CommandOutcome platform) mutable {
    const json::object body{{"code", upperAscii(std::string(trimmed(code)))},
                            {"name", name},
                            {"platform", platform.ok() ? *platform.value : json::value("WINDOWS")},
                            {"publicKey", base64UrlEncode(keys.publicRaw)},
                            {"expect", "DEVICE"}};
    // The request goes to the host's relay as a JSON description, with the body already serialized
    // and a 30 second timeout.
    json::object request{{"method", "POST"},
                         {"url", base + "/v1/devices/activate"},
                         {"headers", json::object{{"content-type", "application/json"}}},
                         {"body", json::serialize(body)},
                         {"timeout_ms", 30000}};
    host_.call("http_request", {{"request", request}}, [=, this, done = std::move(done)](CommandOutcome outcome) {
      // The relay call itself failed, so the host's error text is reported.
      if (!outcome.ok()) return done({false, {}, "Buluta ulaşılamadı: " + outcome.error});
      const auto answer = relayed(*outcome.value);
      // Any non-200 status, or a 200 whose body is not a JSON object, is a refusal. A known error
      // code wins over the body's message. With neither, the message names the status, e.g. HTTP 0
      // when the relay gave no status.
      if (answer.status != 200 || !answer.body.is_object()) {
        const auto known = kRefusals.find(member(answer.body, "error"));
        std::string message = known != kRefusals.end() ? known->second : member(answer.body, "message");
        if (message.empty()) message = "Eşleşme başarısız (HTTP " + std::to_string(answer.status) + ")";
        return done({false, {}, message});
      }
      // The cloud's fields are kept and local ones are written over them. A hub address typed by
      // the user takes precedence over the one the cloud sent.
      json::object pairing = answer.body.get_object();
      pairing["deviceName"] = name;
      pairing["cloudUrl"] = base;
      const std::string typedHub = withoutTrailingSlashes(hubUrl);
      pairing["hubUrl"] = typedHub.empty() ? withoutTrailingSlashes(member(answer.body, "hubUrl")) : typedHub;
      pairing["privateKey"] = base64UrlEncode(keys.privatePkcs8);
      pairing["pairedAt"] = formatInstant(clock_.now());
      // Reported as paired only once the record is on disk.
      store_.set(kPairingKey, json::serialize(pairing), [done, pairing](const std::string& error) {
        if (!error.empty()) return done({false, {}, "Eşleşme kaydedilemedi: " + error});
        done({true, pairing, {}});
      });
    });
  });
}

void Activation::refreshDeviceProfile(const json::object& pairing, std::function<void(std::optional<json::object>)> done) {
  // Without a decodable key that Ed25519Signer accepts, no request can be signed, so the refresh
  // answers nothing without contacting the cloud.
  const auto key = base64UrlDecode(member(pairing, "privateKey"));
  auto signer = key ? Ed25519Signer::fromPkcs8(*key) : std::nullopt;
  if (!signer) return done(std::nullopt);
  const std::string path = "/v1/devices/me";
  // signRequest is given the method, the path, an empty body and the current Unix time in
  // milliseconds. The device id comes from the stored record.
  const auto headers = signRequest(*signer, member(pairing, "deviceId"), "GET", path, "", unixMillis(clock_.now()));
  json::object request{{"method", "GET"},
                       {"url", member(pairing, "cloudUrl") + path},
                       {"headers", json::object{{"x-device-id", headers.deviceId}, {"x-timestamp", headers.timestamp}, {"x-signature", headers.signature}}},
                       {"timeout_ms", 4000}};
  // Every failure answers nothing and leaves the stored record untouched: transport error, non-200
  // status or missing deviceType.
  host_.call("http_request", {{"request", request}}, [this, pairing, done = std::move(done)](CommandOutcome outcome) {
    if (!outcome.ok()) return done(std::nullopt);
    const auto answer = relayed(*outcome.value);
    const std::string type = member(answer.body, "deviceType");
    if (answer.status != 200 || type.empty()) return done(std::nullopt);
    const auto range = rangeOf(answer.body);
    const auto held = rangeOf(pairing);
    // The same type with equal start and end bounds means no change, so nothing is written or
    // returned. A changed name alone does not count as a change.
    if (type == member(pairing, "deviceType") && bound(range, "start") == bound(held, "start") && bound(range, "end") == bound(held, "end")) return done(std::nullopt);
    json::object updated = pairing;
    updated["deviceType"] = type;
    updated["orderNumberRange"] = range;
    // A new name is taken only along with a type or range change; an empty name keeps the stored
    // one.
    if (const std::string name = member(answer.body, "name"); !name.empty()) updated["deviceName"] = name;
    // Stored without a completion callback, so a failed write is not reported and done still
    // receives the updated record.
    store_.set(kPairingKey, json::serialize(updated));
    done(updated);
  });
}

// A missing key, invalid JSON or a non-object value all answer nothing.
std::optional<json::object> Activation::pairing() const {
  const auto text = store_.get(kPairingKey);
  if (!text) return std::nullopt;
  boost::system::error_code ec;
  auto value = json::parse(*text, ec);
  if (ec || !value.is_object()) return std::nullopt;
  return value.get_object();
}

// Does nothing when no pairing is stored. Otherwise it rewrites the whole record with only hubUrl
// changed, normalized the same way as at activation.
void Activation::setHubUrl(const std::string& hubUrl) {
  auto record = pairing();
  if (!record) return;
  (*record)["hubUrl"] = withoutTrailingSlashes(hubUrl);
  store_.set(kPairingKey, json::serialize(*record));
}

} // namespace kuvel::sync
