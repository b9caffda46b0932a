#pragma once
// The message forms between the screens and the core, the same over every transport:
//   request {"id": 7, "method": "app.info", "params": {...}}
//   answer  {"id": 7, "result": ...} or {"id": 7, "error": {"code": "...", "message": "..."}}
//   push    {"topic": "checks.changed", "data": {...}}
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kuvel::api {

struct Request {
  boost::json::value id; // a number or a text, echoed back as it came
  std::string method;
  boost::json::value params; // an object; absent params read as {}
};

struct ApiError {
  std::string code;
  std::string message;
};

// A request, or the error answer that a malformed message gets (its id, or null when none).
struct Malformed {
  boost::json::value id;
  ApiError error;
};

std::variant<Request, Malformed> parseRequest(std::string_view text);

std::string resultText(const boost::json::value& id, const boost::json::value& result);
std::string errorText(const boost::json::value& id, const ApiError& error);
std::string pushText(std::string_view topic, const boost::json::value& data);

} // namespace kuvel::api
