/*
 * Turns a screen's message text into a request and builds the text of answers, errors and pushes.
 * parseRequest checks the message in order: that it is an object, then its id, then its method,
 * then its params. The first failure becomes a Malformed carrying BAD_MESSAGE.
 */
#include "api/bridge_protocol.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::api {
namespace {

Malformed malformed(json::value id, std::string message) { return {std::move(id), {"BAD_MESSAGE", std::move(message)}}; }

} // namespace

std::variant<Request, Malformed> parseRequest(std::string_view text) {
  boost::system::error_code ec;
  json::value message = json::parse(text, ec);
  if (ec || !message.is_object()) return malformed(nullptr, "ileti bir JSON nesnesi değil");
  const auto& object = message.get_object();
  const json::value* id = object.if_contains("id");
  // The id is checked before the method so that later errors can echo it. An id that is a boolean,
  // array or object counts as missing and is answered with a null id.
  if (!id || !(id->is_number() || id->is_string())) return malformed(nullptr, "iletide geçerli bir id yok");
  const json::value* method = object.if_contains("method");
  if (!method || !method->is_string() || method->get_string().empty()) return malformed(*id, "iletide yöntem adı yok");
  const json::value* params = object.if_contains("params");
  if (params && !params->is_object() && !params->is_null()) return malformed(*id, "params bir JSON nesnesi olmalı");
  // Absent or null params both become an empty object.
  return Request{*id, std::string(method->get_string()), params && params->is_object() ? *params : json::object{}};
}

std::string resultText(const json::value& id, const json::value& result) { return json::serialize(json::object{{"id", id}, {"result", result}}); }

std::string errorText(const json::value& id, const ApiError& error) {
  return json::serialize(json::object{{"id", id}, {"error", {{"code", error.code}, {"message", error.message}}}});
}

std::string pushText(std::string_view topic, const json::value& data) { return json::serialize(json::object{{"topic", topic}, {"data", data}}); }

} // namespace kuvel::api
