#pragma once
// One call to a route of the store hub, and what it comes back with: the answer read into a value,
// a refusal with the text to show, or no answer. Every typed route call goes through `HubCaller`,
// which sits on a send function the runtime gives (the signed requester bound to the upstream); it
// lives here so that every module talking to the hub reads answers one way.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kuvel {

// What came back from the hub: its status and the body read as JSON (null when it is not JSON).
struct HubAnswer {
  int status = 0;
  boost::json::value body;
  bool ok() const { return status >= 200 && status < 300; }
};

// Runs once with the answer, or nothing when no hub answered.
using HubAnswered = std::function<void(std::optional<HubAnswer>)>;

// Sends a signed request (`body` JSON text, empty for none); nothing when no hub answered.
using HubSend = std::function<void(const std::string& method, const std::string& path, const std::string& body, HubAnswered done)>;

struct HubRefusal {
  int status = 0;      // 0: refused on this device, before anything was sent
  std::string message; // for people: the body's `message`, else the caller's generic text
  std::string error;   // the body's `error` code when it has one ("NO_PRINTER")
  bool operator==(const HubRefusal&) const = default;
};

// The hub could not be reached, is not the upstream, or answered something that is not its JSON.
struct NoHubAnswer {
  bool operator==(const NoHubAnswer&) const = default;
};

// Success of a route whose answer carries nothing the device reads.
struct Accepted {
  bool operator==(const Accepted&) const = default;
};

template <class T> struct HubResult {
  std::variant<NoHubAnswer, HubRefusal, T> outcome;

  bool ok() const { return std::holds_alternative<T>(outcome); }
  bool answered() const { return !std::holds_alternative<NoHubAnswer>(outcome); }
  const T* value() const { return std::get_if<T>(&outcome); }
  const HubRefusal* refusal() const { return std::get_if<HubRefusal>(&outcome); }
};

template <class T> using HubDone = std::function<void(HubResult<T>)>;

// The text of a refusal whose body has no `message`.
using RefusalText = std::string (*)(int status);
std::string hubHttpText(int status);     // "Hub HTTP {status}"
std::string errorStatusText(int status); // "Hata ({status})", the printing screens' wording

// A success's JSON body, a refusal, or no answer. A body that is not JSON counts as no answer
// whatever the status: the hub answers JSON, so such a body came from something else on the way.
using HubReply = std::variant<NoHubAnswer, HubRefusal, boost::json::value>;
HubReply readHubAnswer(const std::optional<HubAnswer>& answer, RefusalText generic = hubHttpText);

class HubCaller {
public:
  explicit HubCaller(HubSend send, RefusalText generic = hubHttpText) : send_(std::move(send)), generic_(generic) {}

  HubCaller withRefusalText(RefusalText generic) const { return HubCaller(send_, generic); }

  // Sends the request and converts a success's body with `convert` (T or std::optional<T> from a
  // JSON value); a body it cannot read is no answer. `body` null sends no body.
  template <class T, class Convert>
  void call(const std::string& method, const std::string& path, const boost::json::value& body, Convert convert, HubDone<T> done) {
    exchange(method, path, body, [convert = std::move(convert), done = std::move(done)](HubReply reply) {
      if (auto* refusal = std::get_if<HubRefusal>(&reply)) return done({std::move(*refusal)});
      auto* json = std::get_if<boost::json::value>(&reply);
      if (!json) return done({NoHubAnswer{}});
      std::optional<T> value = convert(*json);
      if (!value) return done({NoHubAnswer{}});
      done({std::move(*value)});
    });
  }

  template <class T, class Convert> void get(const std::string& path, Convert convert, HubDone<T> done) {
    call<T>("GET", path, boost::json::value(), std::move(convert), std::move(done));
  }
  template <class T, class Convert> void post(const std::string& path, const boost::json::value& body, Convert convert, HubDone<T> done) {
    call<T>("POST", path, body, std::move(convert), std::move(done));
  }

  // Answers a refusal made on this device (status 0) without sending anything; `done` runs now.
  template <class T> static void refuse(std::string message, const HubDone<T>& done) { done({HubRefusal{0, std::move(message), {}}}); }

private:
  void exchange(const std::string& method, const std::string& path, const boost::json::value& body, std::function<void(HubReply)> done);

  HubSend send_;
  RefusalText generic_;
};

// Reading answers: a member of a JSON object, or nothing when absent or of another kind.
const boost::json::value* memberOf(const boost::json::value& body, std::string_view name);
std::optional<std::string> textAt(const boost::json::value& body, std::string_view name);
// The text member of a record, or "" when it is absent or not a text.
std::string textOr(const boost::json::object& record, std::string_view name);
std::optional<std::int64_t> integerAt(const boost::json::value& body, std::string_view name);
std::optional<bool> booleanAt(const boost::json::value& body, std::string_view name);
std::optional<boost::json::array> arrayAt(const boost::json::value& body, std::string_view name);
std::optional<boost::json::object> objectAt(const boost::json::value& body, std::string_view name);
// The whole body when it is an object.
std::optional<boost::json::object> wholeObject(const boost::json::value& body);
// Converters for answers that are one list or one record under a name, shown as they are.
inline auto arrayNamed(std::string_view name) {
  return [name](const boost::json::value& body) { return arrayAt(body, name); };
}
inline auto objectNamed(std::string_view name) {
  return [name](const boost::json::value& body) { return objectAt(body, name); };
}
inline std::optional<Accepted> acceptAny(const boost::json::value&) { return Accepted{}; }

// Building bodies: a text or null; a member set only when the value is given.
boost::json::value textOrNull(const std::optional<std::string>& text);
template <class V> void putIfGiven(boost::json::object& body, std::string_view name, const std::optional<V>& value) {
  if (value) body[name] = *value;
}

// A path with its query parameters encoded; parameters without a value are left out.
std::string pathWithQuery(std::string_view path, std::initializer_list<std::pair<std::string_view, std::optional<std::string>>> params);

} // namespace kuvel
