#include "runtime/caller_id.h"

#include "base/instant.h"
#include "base/log.h"
#include "base/turkish_text.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <charconv>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

std::int64_t storedCursor(const KeyValueStore& store, const char* key) {
  const auto text = store.get(key);
  std::int64_t value = 0;
  if (!text) return 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  return error == std::errc() && end == text->data() + text->size() && value >= 0 ? value : 0;
}

std::optional<std::int64_t> integerAt(const json::value& record, std::string_view name) {
  const auto* object = record.if_object();
  const auto* value = object ? object->if_contains(name) : nullptr;
  if (!value) return std::nullopt;
  if (value->is_int64()) return value->get_int64();
  if (value->is_uint64()) return static_cast<std::int64_t>(value->get_uint64());
  return std::nullopt;
}

json::value memberOr(const json::value& record, std::string_view name) {
  const auto* object = record.if_object();
  const auto* value = object ? object->if_contains(name) : nullptr;
  return value ? *value : json::value(nullptr);
}

const json::array* arrayAt(const json::value& record, std::string_view name) {
  const auto* object = record.if_object();
  const auto* value = object ? object->if_contains(name) : nullptr;
  return value ? value->if_array() : nullptr;
}

// The service's call as the hub takes it (phone 3–20 characters, line text of at most 10, time of
// at most 40), or nothing when it cannot be: a withheld or garbled number, no time. A line given as
// a number becomes text; one the hub cannot take is left out rather than the call.
std::optional<json::object> hubCall(const json::value& call) {
  const auto* record = call.if_object();
  if (!record) return std::nullopt;
  const auto* phone = record->if_contains("PhoneNumber");
  const auto* received = record->if_contains("ReceivedAt");
  if (!phone || !phone->is_string() || !received || !received->is_string()) return std::nullopt;
  const std::string number(trimmed(phone->get_string()));
  const auto digits = characterCount(number);
  if (digits < 3 || digits > 20 || characterCount(received->get_string()) > 40) return std::nullopt;
  json::value line = nullptr;
  if (const auto* given = record->if_contains("Line")) {
    if (given->is_string() && characterCount(given->get_string()) <= 10) line = *given;
    if (const auto whole = integerAt(call, "Line"); whole && std::to_string(*whole).size() <= 10) line = json::string(std::to_string(*whole));
  }
  return json::object{{"phone", number}, {"line", std::move(line)}, {"receivedAt", *received}};
}

} // namespace

CallerIdPoller::CallerIdPoller(Parts parts)
    : parts_(std::move(parts)), bridgeCursor_(storedCursor(parts_.store, kBridgeCursorKey)), hubCursor_(storedCursor(parts_.store, kHubCursorKey)) {}

CallerIdPoller::~CallerIdPoller() {
  *alive_ = false;
  if (timer_) parts_.scheduler.cancel(*timer_);
}

void CallerIdPoller::start() {
  pass();
  schedule();
}

void CallerIdPoller::schedule() {
  timer_ = parts_.scheduler.after(kCallerIdInterval, [this] {
    pass();
    schedule();
  });
}

void CallerIdPoller::pass() {
  if (running_) return;
  running_ = true;
  const std::weak_ptr<bool> alive = alive_;
  bridgeStep([this, alive] {
    if (alive.expired()) return;
    hubStep([this, alive] {
      if (alive.expired()) return;
      firstPass_ = false;
      running_ = false;
    });
  });
}

void CallerIdPoller::setCursor(std::int64_t& cursor, const char* key, std::int64_t value) {
  cursor = value;
  parts_.store.set(key, std::to_string(value));
}

void CallerIdPoller::bridgeStep(std::function<void()> then) {
  if (!parts_.device) return then();
  ClientRequest request;
  request.url = parts_.device->url + "/calls?after=" + std::to_string(bridgeCursor_);
  request.headers.emplace_back("authorization", "Bearer " + parts_.device->token);
  const std::weak_ptr<bool> alive = alive_;
  parts_.http(std::move(request), [this, alive, then](std::optional<ClientResponse> response, const std::string&) {
    if (alive.expired()) return;
    if (!response || response->status != 200) return then();
    boost::system::error_code error;
    const auto body = json::parse(response->body, error);
    if (error) return then();
    const auto lastSeq = integerAt(body, "lastSeq");
    if (lastSeq && *lastSeq < bridgeCursor_) {
      // The service started again and counts from the beginning.
      setCursor(bridgeCursor_, kBridgeCursorKey, 0);
      return then();
    }
    const auto* calls = arrayAt(body, "calls");
    if (!calls || calls->empty()) return then();
    postChunks(std::make_shared<const json::array>(*calls), 0, kCallsPerPost, then);
  });
}

// The hub takes at most 50 calls per post; the cursor moves past each chunk it stored, so a long
// backlog drains over a few posts instead of being refused whole on every pass. A call the hub
// cannot take must not hold up the calls after it: those it could never store are left out before
// posting, and when it refuses a chunk anyway (400) the calls go one by one, each refused one left
// out. Any other failure ends the pass; the same calls go again on the next.
void CallerIdPoller::postChunks(std::shared_ptr<const json::array> calls, std::size_t from, std::size_t perPost, std::function<void()> then) {
  if (from >= calls->size()) return then();
  const std::size_t to = std::min(calls->size(), from + perPost);
  json::array chunk;
  for (std::size_t i = from; i < to; ++i) {
    if (auto call = hubCall((*calls)[i])) {
      chunk.push_back(std::move(*call));
    } else {
      logLine(LogLevel::Warn, "caller-ID: call " + json::serialize(memberOr((*calls)[i], "Seq")) + " has no number or time the hub can take; left out");
    }
  }
  const auto lastSeq = integerAt((*calls)[to - 1], "Seq");
  auto passed = [this, calls, to, perPost, lastSeq, then] {
    if (lastSeq) setCursor(bridgeCursor_, kBridgeCursorKey, *lastSeq);
    postChunks(calls, to, perPost, then);
  };
  if (chunk.empty()) return passed();
  const json::object body{{"source", "cid"}, {"calls", std::move(chunk)}};
  const std::weak_ptr<bool> alive = alive_;
  parts_.hub("POST", "/v1/calls", json::serialize(body), [this, alive, calls, from, perPost, lastSeq, passed, then](std::optional<HubAnswer> answer) {
    if (alive.expired()) return;
    if (answer && answer->status == 200) return passed();
    if (!answer || answer->status != 400) return then();
    if (perPost > 1) return postChunks(calls, from, 1, then);
    logLine(LogLevel::Warn, "caller-ID: the hub refused call " + (lastSeq ? std::to_string(*lastSeq) : std::string("?")) + "; left out");
    passed();
  });
}

void CallerIdPoller::hubStep(std::function<void()> then) {
  const std::weak_ptr<bool> alive = alive_;
  parts_.hub("GET", "/v1/calls?after=" + std::to_string(hubCursor_), "", [this, alive, then](std::optional<HubAnswer> answer) {
    if (alive.expired()) return;
    const auto* calls = answer && answer->status == 200 ? arrayAt(answer->body, "calls") : nullptr;
    if (!calls || calls->empty()) return then();
    if (const auto lastSeq = integerAt(calls->back(), "seq")) setCursor(hubCursor_, kHubCursorKey, *lastSeq);
    json::array reported;
    const auto now = parts_.clock.now();
    for (const auto& call : *calls) {
      if (firstPass_) {
        const auto* object = call.if_object();
        const auto* received = object ? object->if_contains("receivedAt") : nullptr;
        const auto at = received && received->is_string() ? parseInstant(received->get_string()) : std::nullopt;
        if (!at || now - *at >= kCallerIdFreshness) continue;
      }
      reported.push_back(call);
    }
    if (!reported.empty() && parts_.report) parts_.report(reported);
    then();
  });
}

} // namespace kuvel::runtime
