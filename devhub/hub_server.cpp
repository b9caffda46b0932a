/*
 * Serves the development hub's device API over HTTP and a WebSocket stream, backed by HubStore.
 * Each request passes through handle, which may delay it, to answer. A few routes (activation,
 * role, promotion, updates, kiosk assets) need no signature. Every other route needs a device
 * signature checked by verify, and the write routes also need this hub to be the active one.
 * Uploaded events get store sequence numbers in order and are pushed to open streams through
 * publish, where faults_ can hold, reorder or duplicate items. listen must run before standBy or
 * promote, which register the URL it records.
 */
#include "devhub/hub_server.h"
#include "devhub/services_kiosk.h"

#include "devhub/answers.h"
#include "devhub/catalog_layout.h"
#include "devhub/demo_catalog.h"
#include "devhub/store_services.h"

#include "base/base64.h"
#include "base/instant.h"
#include "base/random.h"
#include "base/ids.h"
#include "base/turkish_text.h"
#include "events/contract.h"
#include "sync/request_signing.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include <charconv>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Codes are read aloud and typed: no 0/O or 1/I.
std::string newCode() {
  // 32 symbols divide the 256 byte values evenly, so b % 32 picks each symbol equally often. Eight
  // symbols give 32^8 possible codes.
  static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::uint8_t raw[8];
  randomBytes(raw);
  std::string code;
  for (auto b : raw) code.push_back(alphabet[b % 32]);
  return code;
}

} // namespace

std::string feedItemText(std::int64_t storeSeq, const std::string& eventJson) {
  // eventJson is spliced in as text, not reparsed, so it must already be valid JSON. For storeSeq
  // 7 the item reads {"storeSeq":7,"event":…}.
  return R"({"storeSeq":)" + std::to_string(storeSeq) + R"(,"event":)" + eventJson + "}";
}

HubServer::HubServer(boost::asio::io_context& io, HubStore& store, const Clock& clock, HubSettings settings)
    : store_(store), clock_(clock), io_(io), settings_(std::move(settings)),
      server_(io, [this](ServerRequest request, HttpServer::Respond respond) { handle(std::move(request), std::move(respond)); },
              [this](const ServerRequest& request) { return upgrade(request); }) {
  // Checked before seeding, so publishStoreLayout below is told no device has seen the catalogue
  // yet and keeps its version at 1.
  const bool firstStart = !store_.catalogPackage();
  if (firstStart) store_.setCatalogPackage(demoCatalogPackage(settings_.storeId));
  areas_ = storeServices(store_, clock_, settings_);
  publishStoreLayout(store_, settings_.storeName, firstStart);
}

unsigned short HubServer::listen(const std::string& address, unsigned short port) {
  const auto bound = server_.listen(address, port);
  // Built from the bound port, so listening on port 0 records the port actually chosen.
  ownUrl_ = "http://" + address + ":" + std::to_string(bound);
  return bound;
}

void HubServer::standBy() {
  faults_.active = false;
  store_.addStandbyHub(ownUrl_);
}

void HubServer::promote() {
  faults_.active = true;
  store_.setActiveHub(ownUrl_);
}

// With faults_.active set, the hub counts as active while no hub is promoted in the store or the
// promoted hub is this one. Another hub's promote() therefore turns this one into a standby
// without any call here.
bool HubServer::active() {
  if (!faults_.active) return false;
  const auto promoted = store_.activeHub();
  return promoted.empty() || promoted == ownUrl_;
}

std::vector<std::string> HubServer::issueCodes(const std::string& deviceType, int count) {
  std::vector<std::string> codes;
  // Codes expire 24 × 365 hours after issue and are stored unused with the requested device type.
  // A count of 0 or less issues none.
  const auto expires = formatInstant(clock_.now() + std::chrono::hours(24 * 365));
  for (int i = 0; i < count; ++i) {
    codes.push_back(newCode());
    store_.addCode({codes.back(), deviceType, false, expires});
  }
  return codes;
}

std::optional<Device> HubServer::verify(const ServerRequest& request, std::string_view signedPath, const std::string& deviceId,
                                        const std::string& timestamp, const std::string& signature, ServerResponse& refused) {
  // An empty id skips the lookup and is reported as an unknown device.
  auto device = deviceId.empty() ? std::nullopt : store_.device(deviceId);
  std::int64_t millis = 0;
  // The whole timestamp must parse as Unix milliseconds; any trailing character makes it untimely.
  // So does a time further than signatureWindow from now, on either side.
  const auto [end, ec] = std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), millis);
  const bool timely = ec == std::errc{} && end == timestamp.data() + timestamp.size() &&
                      std::chrono::abs(fromUnixMillis(millis) - clock_.now()) <= settings_.signatureWindow;
  const auto key = device ? base64UrlDecode(device->publicKey) : std::nullopt;
  if (!device || !key || !timely || !sync::signatureValid(*key, request.method, signedPath, timestamp, request.body, signature)) {
    // Reasons are chosen in this order: unknown device, then time out of range, and otherwise an
    // invalid signature. The last also covers a stored key that does not decode.
    refused = refusal(401, "SIGNATURE", !device ? "unknown device" : !timely ? "signature time out of range" : "signature invalid");
    return std::nullopt;
  }
  return device;
}

std::optional<Device> HubServer::verifyHeaders(const ServerRequest& request, ServerResponse& refused) {
  // Here the headers carry the signing data; the stream carries it in the query instead (see
  // upgrade).
  return verify(request, request.target, request.header("x-device-id"), request.header("x-timestamp"), request.header("x-signature"), refused);
}

void HubServer::handle(ServerRequest request, HttpServer::Respond respond) {
  // Without a delay the answer goes out at once. With one, the request is answered only when the
  // timer fires, from the hub's state at that moment. The lambda holds the timer's shared_ptr so
  // the timer lives until then, and the wait's error code is ignored.
  if (faults_.delay <= Millis{0}) return respond(answer(request));
  auto timer = std::make_shared<boost::asio::steady_timer>(io_, faults_.delay);
  timer->async_wait([this, timer, request = std::move(request), respond = std::move(respond)](boost::system::error_code) { respond(answer(request)); });
}

ServerResponse HubServer::answer(const ServerRequest& request) {
  const std::string path = pathOf(request.target);
  boost::system::error_code ec;
  // An empty body becomes null, so routes that take no body still pass. A non-empty body that is
  // not JSON is refused for every route before routing.
  const json::value body = request.body.empty() ? json::value(nullptr) : json::parse(request.body, ec);
  if (ec) return refusal(400, "BAD_JSON", "body is not JSON");

  // These routes are answered without a signature. /v1/role falls through to the signed route
  // below only when its query carries "lost". /v1/dev/promote makes this hub active and answers
  // with its new role.
  if (path == "/v1/devices/activate" && request.method == "POST") return activate(body);
  if (path == "/v1/role" && request.method == "GET" && !queryValue(request.target, "lost")) return role(request);
  if (path == "/v1/dev/promote" && request.method == "POST") {
    promote();
    return role(request);
  }
  if (path.starts_with("/v1/device-app/update/") && request.method == "GET") return update();
  if (auto asset = kioskAsset(store_, request)) return std::move(*asset);

  ServerResponse refused;
  const auto device = verifyHeaders(request, refused);
  if (!device) return refused;
  // A signed role query is answered even by a standby, since it comes before the active check.
  if (path == "/v1/role" && request.method == "GET") return role(request);
  // Devices write to one hub only; a standby (or an active hub another one replaced) turns them away.
  if (!active()) return refusal(503, "STANDBY", "this hub is a standby");
  // A test fault: while refuseStatus is set, every route after this point is refused with that
  // status.
  if (faults_.refuseStatus) return refusal(faults_.refuseStatus, "REFUSED", "refused on purpose");
  if (path == "/v1/events" && request.method == "POST") return uploadEvents(*device, body);
  if (path == "/v1/feed" && request.method == "GET") return feed(request);
  if (path == "/v1/heartbeat" && request.method == "POST") return heartbeat();
  if (path == "/v1/order-numbers" && request.method == "POST") return orderNumber(body);
  if (path == "/v1/logs" && request.method == "POST") return logs(*device, body);
  if (path == "/v1/availability" && request.method == "GET") return availability(request);
  if (path == "/v1/availability" && request.method == "POST") return setAvailability(*device, body);
  if (path == "/v1/catalog" && request.method == "GET") return catalog(request);
  if (path == "/v1/devices/me" && request.method == "GET") return profile(*device);
  // Taken before the store services run, so eventsAfter returns exactly the events they placed
  // while answering.
  const std::int64_t placedBefore = store_.lastStoreSeq();
  for (const auto& area : areas_) {
    if (auto answered = area->answer(*device, request, body)) {
      // A store service may place events of its own (a delivery platform's order): they go live too.
      for (const auto& event : store_.eventsAfter(placedBefore, std::numeric_limits<std::int64_t>::max())) publish(event.storeSeq, event.json);
      // A changed floor plan, printing setup or kiosk look reaches the devices with the next catalogue.
      if (request.method == "POST" && (path.starts_with("/v1/floor") || path.starts_with("/v1/printing") || path == "/v1/kiosk/own"))
        publishStoreLayout(store_, settings_.storeName);
      return std::move(*answered);
    }
  }
  return refusal(404, "NOT_FOUND", "no route " + request.method + " " + path);
}

ServerResponse HubServer::role(const ServerRequest&) {
  json::array standbys;
  // Standby URLs from faults_ come first, then those registered in the store, leaving out this
  // hub's own URL.
  for (const auto& url : faults_.standbyUrls) standbys.emplace_back(url);
  for (const auto& url : store_.standbyHubs()) {
    if (url != ownUrl_) standbys.emplace_back(url);
  }
  return jsonAnswer(200, json::object{{"role", active() ? "ACTIVE" : "STANDBY"}, {"standbyUrls", std::move(standbys)}});
}

ServerResponse HubServer::update() {
  // The device's updater compares versions itself and trusts only the signature it checks.
  const auto release = store_.release();
  // With no release the answer is 204 with an empty body; otherwise the stored release text is
  // sent as it is.
  if (!release) return {204, "application/json", ""};
  return {200, "application/json", *release};
}

ServerResponse HubServer::catalog(const ServerRequest& request) {
  const auto package = store_.catalogPackage();
  if (!package) return refusal(404, "NO_CATALOG", "no catalogue published");
  // A matching hash gets upToDate. A missing or different "have" gets the whole package, with the
  // body as a JSON string.
  if (queryValue(request.target, "have") == package->contentHash) return jsonAnswer(200, json::object{{"upToDate", true}});
  return jsonAnswer(200, json::object{{"version", package->version}, {"contentHash", package->contentHash}, {"body", package->body}});
}

Upgrade HubServer::upgrade(const ServerRequest& request) {
  Upgrade upgrade;
  if (pathOf(request.target) != "/v1/stream") {
    upgrade.refuseStatus = 404;
    return upgrade;
  }
  // The signature covers the path up to the appended signing parameters.
  const auto cut = request.target.find("x-device-id=");
  // The signing parameters come last, so the signed path stops before the '?' or '&' ahead of
  // x-device-id. "/v1/stream?after=5&x-device-id=…" is checked as "/v1/stream?after=5". Without
  // them, the whole target is used.
  const std::string signedPath = cut == std::string::npos ? request.target : request.target.substr(0, cut - 1);
  ServerResponse refused;
  const auto device = verify(request, signedPath, queryValue(request.target, "x-device-id").value_or(""), queryValue(request.target, "x-timestamp").value_or(""),
                             queryValue(request.target, "x-signature").value_or(""), refused);
  if (!device) {
    upgrade.refuseStatus = refused.status;
    upgrade.refuseBody = refused.body;
    return upgrade;
  }
  const std::int64_t after = integerParam(request.target, "after", 0);
  // On open the stream first replays every stored event after `after`, and only then joins
  // streams_. Later events reach it through publish.
  upgrade.onOpen = [this, after](std::shared_ptr<WebSocketPeer> peer) {
    for (const auto& event : store_.eventsAfter(after, std::numeric_limits<std::int64_t>::max())) peer->send(feedItemText(event.storeSeq, event.json));
    streams_.push_back(peer);
  };
  return upgrade;
}

void HubServer::publish(std::int64_t storeSeq, const std::string& eventJson) {
  std::string item = feedItemText(storeSeq, eventJson);
  // With reorderStream set, one item is held back and sent right after the next one. If 7 is held
  // and 8 arrives, 8 goes out and then 7. Only one item is held at a time.
  if (faults_.reorderStream && !heldItem_) {
    heldItem_ = std::move(item);
    return;
  }
  sendToStreams(item);
  flushStream();
}

void HubServer::flushStream() {
  if (!heldItem_) return;
  // Moved out and reset before sending, so the slot is free for the next held item.
  const std::string held = std::move(*heldItem_);
  heldItem_.reset();
  sendToStreams(held);
}

void HubServer::sendToStreams(const std::string& item) {
  // Streams are kept as weak pointers, and closed peers are pruned here before each send.
  std::erase_if(streams_, [](const std::weak_ptr<WebSocketPeer>& p) { return p.expired(); });
  for (const auto& stream : streams_) {
    if (auto peer = stream.lock()) {
      peer->send(item);
      // A test fault: each item goes out twice.
      if (faults_.duplicateStream) peer->send(item);
    }
  }
}

void HubServer::dropStreams() {
  for (const auto& stream : streams_) {
    if (auto peer = stream.lock()) peer->close();
  }
  streams_.clear();
}

ServerResponse HubServer::uploadEvents(const Device& device, const json::value& body) {
  const auto* object = body.if_object();
  const auto* list = object ? object->if_contains("events") : nullptr;
  // A body without an events list, or a list of more than 500, refuses the whole batch. Otherwise
  // each event is judged on its own.
  if (!list || !list->is_array() || list->get_array().size() > 500) return refusal(400, "BAD_REQUEST", "events must be a list of at most 500 events");
  json::array accepted;
  json::array rejected;
  // Read from the store and advanced within the loop, so several events in one upload can follow
  // one another.
  std::int64_t last = store_.device(device.deviceId)->lastDeviceSeq;
  for (const auto& item : list->get_array()) {
    const auto* fields = item.if_object();
    const auto* seqValue = fields ? fields->if_contains("deviceSeq") : nullptr;
    // Used only to label answers; a missing or non-integer deviceSeq reads as 0.
    const std::int64_t deviceSeq = seqValue && seqValue->is_int64() ? seqValue->get_int64() : 0;
    auto checked = events::validateEvent(item);
    if (!checked.valid()) {
      std::string message;
      for (const auto& problem : checked.problems) message += (message.empty() ? "" : "; ") + problem.path + ": " + problem.message;
      rejected.push_back({{"deviceSeq", deviceSeq}, {"code", "INVALID_EVENT"}, {"message", message}});
      continue;
    }
    auto& event = checked.carried.get_object();
    if (event.at("deviceId").get_string() != device.deviceId) {
      rejected.push_back({{"deviceSeq", deviceSeq}, {"code", "DEVICE_MISMATCH"}, {"message", "event of another device"}});
      continue;
    }
    const std::string eventId(event.at("id").get_string());
    // A known event id is accepted again with its first storeSeq and marked duplicate, before any
    // sequence check. Resending an answered batch is therefore not stored twice.
    if (const auto held = store_.storeSeqOfEvent(eventId)) {
      accepted.push_back({{"deviceSeq", deviceSeq}, {"storeSeq", *held}, {"duplicate", true}});
      continue;
    }
    // Each new event must carry last + 1. With last at 4, an upload of 5, 7, 6 accepts 5, rejects
    // 7 as SEQ_GAP and accepts 6. A new event then carrying 5 is rejected as SEQ_CONFLICT.
    if (deviceSeq != last + 1) {
      rejected.push_back({{"deviceSeq", deviceSeq}, {"code", deviceSeq <= last ? "SEQ_CONFLICT" : "SEQ_GAP"}, {"message", "expected device_seq " + std::to_string(last + 1)}});
      continue;
    }
    const std::int64_t storeSeq = store_.lastStoreSeq() + 1;
    // Set before serialising, so the stored and published text carries its own store sequence.
    event["storeSeq"] = storeSeq;
    const std::string text = json::serialize(event);
    store_.appendEvent(storeSeq, eventId, device.deviceId, deviceSeq, text);
    last = deviceSeq;
    accepted.push_back({{"deviceSeq", deviceSeq}, {"storeSeq", storeSeq}, {"duplicate", false}});
    publish(storeSeq, text);
  }
  // The development hub is its own cloud: everything it placed is in the cloud.
  return jsonAnswer(200, json::object{{"upstreamId", store_.upstreamId()}, {"accepted", accepted}, {"rejected", rejected}, {"cloudWatermark", last}});
}

ServerResponse HubServer::feed(const ServerRequest& request) {
  // An after below 0 reads as 0. limit defaults to 500 and is clamped to 1–1000.
  const std::int64_t after = std::max<std::int64_t>(0, integerParam(request.target, "after", 0));
  const std::int64_t limit = std::clamp<std::int64_t>(integerParam(request.target, "limit", 500), 1, 1000);
  // Built as text so stored event JSON is spliced in without reparsing. upstreamId goes through
  // serialize to get its quotes and escapes.
  std::string body = R"({"upstreamId":)" + json::serialize(json::string(store_.upstreamId())) + R"(,"events":[)";
  bool first = true;
  for (const auto& event : store_.eventsAfter(after, limit)) {
    body += (first ? "" : ",") + feedItemText(event.storeSeq, event.json);
    first = false;
  }
  return {200, "application/json", body + "]}"};
}

ServerResponse HubServer::heartbeat() {
  return jsonAnswer(200, json::object{{"upstreamId", store_.upstreamId()}, {"cloudConnected", true}, {"serverTime", formatInstant(clock_.now())}});
}

ServerResponse HubServer::orderNumber(const json::value& body) {
  const auto date = textOf(body, "businessDate");
  // Only the length is checked: ten characters.
  if (date.size() != 10) return refusal(400, "BAD_REQUEST", "businessDate must be YYYY-MM-DD");
  return jsonAnswer(200, json::object{{"displayNumber", store_.nextOrderNumber(date)}});
}

ServerResponse HubServer::logs(const Device& device, const json::value& body) {
  const auto* object = body.if_object();
  const auto* entries = object ? object->if_contains("entries") : nullptr;
  if (!entries || !entries->is_array() || entries->get_array().size() > 200) return refusal(400, "BAD_REQUEST", "entries must be a list of at most 200");
  std::int64_t stored = 0;
  for (const auto& entry : entries->get_array()) {
    const auto id = textOf(entry, "id");
    const auto message = textOf(entry, "message");
    // Entries without an id or a message are skipped and not counted in "stored".
    if (id.empty() || message.empty()) continue;
    store_.addLog(device.deviceId, id, textOf(entry, "level"), message, textOf(entry, "occurredAt"));
    ++stored;
  }
  return jsonAnswer(200, json::object{{"stored", stored}});
}

ServerResponse HubServer::availability(const ServerRequest& request) {
  const std::int64_t version = store_.availabilityVersion();
  if (integerParam(request.target, "have", -1) == version) return jsonAnswer(200, json::object{{"upToDate", true}});
  std::string entries;
  // Stored entries are JSON texts already, joined here with commas into the array.
  for (const auto& entry : store_.availabilityEntries()) entries += (entries.empty() ? "" : ",") + entry;
  return {200, "application/json", R"({"version":)" + std::to_string(version) + R"(,"entries":[)" + entries + "]}"};
}

ServerResponse HubServer::setAvailability(const Device& device, const json::value& body) {
  const auto itemType = textOf(body, "itemType");
  const auto itemId = textOf(body, "itemId");
  const auto* object = body.if_object();
  const auto* available = object ? object->if_contains("available") : nullptr;
  std::string status = textOf(body, "status");
  // A missing status means SOLD_OUT, and only SOLD_OUT and HIDDEN pass the check below.
  if (status.empty()) status = "SOLD_OUT";
  if ((itemType != "PRODUCT" && itemType != "MODIFIER") || itemId.empty() || itemId.size() > 64 || !available || !available->is_bool() ||
      (status != "SOLD_OUT" && status != "HIDDEN")) {
    return refusal(400, "BAD_REQUEST", "itemType, itemId, available and status must be valid");
  }
  json::object entry{{"itemType", itemType}, {"itemId", itemId}, {"available", available->get_bool()}, {"status", status},
                     {"updatedAt", formatInstant(clock_.now())}, {"updatedByDeviceId", device.deviceId}};
  // until and reason are stored only when non-empty.
  if (const auto until = textOf(body, "until"); !until.empty()) entry["until"] = until;
  if (const auto reason = textOf(body, "reason"); !reason.empty()) entry["reason"] = reason;
  store_.setAvailability(itemType, itemId, json::serialize(entry));
  return jsonAnswer(200, json::object{{"version", store_.availabilityVersion()}});
}

ServerResponse HubServer::activate(const json::value& body) {
  const auto codeText = textOf(body, "code");
  // Checks run in this order: unknown code 404, used 409, a hub code 400, expired or unreadable
  // expiry 410, then a key that does not decode to 32 bytes 400. None of these refusals marks the
  // code used.
  const auto code = store_.code(codeText);
  if (!code) return refusal(404, "CODE_UNKNOWN", "code not found");
  if (code->used) return refusal(409, "CODE_USED", "code already used");
  if (code->deviceType == "HUB") return refusal(400, "CODE_IS_HUB", "this code enrols a hub");
  const auto expires = parseInstant(code->expiresAt);
  if (!expires || *expires < clock_.now()) return refusal(410, "CODE_EXPIRED", "code expired");
  const auto publicKey = textOf(body, "publicKey");
  const auto raw = base64UrlDecode(publicKey);
  if (!raw || raw->size() != 32) return refusal(400, "BAD_KEY", "publicKey must be a raw Ed25519 key in base64url");
  const Device device{newId(), code->deviceType, std::string(trimmed(textOf(body, "name"))), publicKey, textOf(body, "platform"), 0};
  store_.addDevice(device);
  // The device is stored before its code is marked used.
  store_.markCodeUsed(code->code);
  // randomHex(32) is the generator handed to keep under "qrKey"; each activation answers with
  // whatever key keep returns.
  const std::string qrKey = store_.keep("qrKey", [] { return randomHex(32); });
  json::value range = nullptr;
  // POS devices get order numbers 100 to 199 and every other type gets null; profile gives the
  // same range.
  if (device.deviceType == "POS") range = {{"start", 100}, {"end", 199}};
  return jsonAnswer(200, json::object{{"deviceId", device.deviceId},
                                      {"deviceType", device.deviceType},
                                      {"tenantId", settings_.tenantId},
                                      {"storeId", settings_.storeId},
                                      {"storeName", settings_.storeName},
                                      {"hubUrl", settings_.hubUrl},
                                      {"qrKey", qrKey},
                                      {"orderNumberRange", range}});
}

ServerResponse HubServer::profile(const Device& device) {
  json::value range = nullptr;
  if (device.deviceType == "POS") range = {{"start", 100}, {"end", 199}};
  return jsonAnswer(200, json::object{{"deviceType", device.deviceType}, {"name", device.name}, {"orderNumberRange", range}});
}

} // namespace kuvel::devhub
