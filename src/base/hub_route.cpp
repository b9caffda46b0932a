/*
 * Reads hub answers into a `HubReply`, and holds the small readers and builders the route calls
 * use. `HubCaller::exchange` serializes the body, passes it to the runtime's send function and
 * turns the answer it gets back into a reply with `readHubAnswer`, using the caller's generic
 * refusal text; the typed `call` then converts a success. Each member reader goes through
 * `memberOf`, so a missing member, a member of another kind or a body that is not an object all
 * give nothing.
 */
#include "base/hub_route.h"

#include <boost/json/serialize.hpp>

#include <cctype>

namespace json = boost::json;

namespace kuvel {

std::string hubHttpText(int status) { return "Hub HTTP " + std::to_string(status); }

std::string errorStatusText(int status) { return "Hata (" + std::to_string(status) + ")"; }

HubReply readHubAnswer(const std::optional<HubAnswer>& answer, RefusalText generic) {
  // A null body means it was not JSON, or was JSON `null`; either way it is no answer, even with
  // status 200.
  if (!answer || answer->body.is_null()) return NoHubAnswer{};
  if (answer->ok()) return answer->body;
  // A 404 with body {"error":"NO_PRINTER"} and no `message` becomes status 404, message "Hub HTTP
  // 404" (from `generic`) and error "NO_PRINTER".
  HubRefusal refusal{answer->status, textAt(answer->body, "message").value_or(""), textAt(answer->body, "error").value_or("")};
  if (refusal.message.empty()) refusal.message = generic(answer->status);
  return refusal;
}

void HubCaller::exchange(const std::string& method, const std::string& path, const json::value& body, std::function<void(HubReply)> done) {
  // A null body is sent as empty text, which means no body. `generic` is captured by value, so a
  // copy made by `withRefusalText` keeps its own wording.
  send_(method, path, body.is_null() ? std::string() : json::serialize(body),
        [generic = generic_, done = std::move(done)](std::optional<HubAnswer> answer) { done(readHubAnswer(answer, generic)); });
}

const json::value* memberOf(const json::value& body, std::string_view name) {
  const auto* object = body.if_object();
  return object ? object->if_contains(name) : nullptr;
}

std::optional<std::string> textAt(const json::value& body, std::string_view name) {
  const auto* value = memberOf(body, name);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

std::string textOr(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

std::optional<std::int64_t> integerAt(const json::value& body, std::string_view name) {
  const auto* value = memberOf(body, name);
  if (!value) return std::nullopt;
  if (value->is_int64()) return value->get_int64();
  // An unsigned value above INT64_MAX gives nothing rather than wrapping to a negative; a number
  // stored as a double, such as 3.0, gives nothing as well.
  if (value->is_uint64() && value->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(value->get_uint64());
  return std::nullopt;
}

std::optional<bool> booleanAt(const json::value& body, std::string_view name) {
  const auto* value = memberOf(body, name);
  if (!value || !value->is_bool()) return std::nullopt;
  return value->get_bool();
}

std::optional<json::array> arrayAt(const json::value& body, std::string_view name) {
  const auto* value = memberOf(body, name);
  if (!value || !value->is_array()) return std::nullopt;
  return value->get_array();
}

std::optional<json::object> objectAt(const json::value& body, std::string_view name) {
  const auto* value = memberOf(body, name);
  if (!value || !value->is_object()) return std::nullopt;
  return value->get_object();
}

std::optional<json::object> wholeObject(const json::value& body) {
  if (!body.is_object()) return std::nullopt;
  return body.get_object();
}

json::value textOrNull(const std::optional<std::string>& text) { return text ? json::value(*text) : json::value(nullptr); }

std::string pathWithQuery(std::string_view path, std::initializer_list<std::pair<std::string_view, std::optional<std::string>>> params) {
  // Everything but the unreserved characters is escaped: "+" too, which servers read as a space.
  const auto encode = [](std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
      // The cast to unsigned char keeps `isalnum` defined for bytes above 127, and those are
      // escaped: "a b+" becomes "a%20b%2B".
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  };
  std::string out(path);
  // The first given parameter is joined with "?" and each later one with "&": "/x" with a=1, b
  // unset and c=2 gives "/x?a=1&c=2". The path itself is kept as given.
  char separator = '?';
  for (const auto& [name, value] : params) {
    if (!value) continue;
    out += separator + encode(name) + "=" + encode(*value);
    separator = '&';
  }
  return out;
}

} // namespace kuvel
