/*
 * Builds the hub's HTTP answers and reads request parts: jsonAnswer serializes a JSON body with
 * its status, refusal shapes an error code and message into such an answer, pathOf, queryValue and
 * integerParam read the request target, and textOf reads a string member of a body.
 */
#include "devhub/answers.h"

#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include <charconv>

namespace json = boost::json;

namespace kuvel::devhub {

ServerResponse jsonAnswer(int status, const json::value& body) { return {status, "application/json", json::serialize(body)}; }

ServerResponse refusal(int status, std::string code, std::string message) {
  return jsonAnswer(status, json::object{{"error", std::move(code)}, {"message", std::move(message)}});
}

// With no '?' find returns npos and substr keeps the whole target.
std::string pathOf(std::string_view target) { return std::string(target.substr(0, target.find('?'))); }

std::optional<std::string> queryValue(std::string_view target, std::string_view name) {
  auto url = boost::urls::parse_origin_form(target);
  if (!url) return std::nullopt;
  auto params = url->params();
  auto it = params.find(name);
  // A parameter written without '=' counts as absent; with repeated names the first found wins.
  if (it == params.end() || !(*it).has_value) return std::nullopt;
  return std::string((*it).value);
}

std::int64_t integerParam(std::string_view target, std::string_view name, std::int64_t fallback) {
  const auto text = queryValue(target, name);
  std::int64_t value = fallback;
  // from_chars leaves value untouched when no digits parse, so "abc" yields the fallback, while
  // "12x" yields 12.
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

std::string textOf(const json::value& body, const char* name) {
  const auto* object = body.if_object();
  const auto* value = object ? object->if_contains(name) : nullptr;
  // A body that is not an object, a missing member or a non-string member all give an empty
  // string.
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

} // namespace kuvel::devhub
