#pragma once
// What every route of the hub needs: JSON answers and refusals, and reading the query and body.
#include "base/http_server.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::devhub {

ServerResponse jsonAnswer(int status, const boost::json::value& body);
// {"error": code, "message": message}; the message is what the device shows.
ServerResponse refusal(int status, std::string code, std::string message);

std::string pathOf(std::string_view target);
// A query parameter, decoded; nothing when absent.
std::optional<std::string> queryValue(std::string_view target, std::string_view name);
std::int64_t integerParam(std::string_view target, std::string_view name, std::int64_t fallback);
// A text member of a JSON object, or empty.
std::string textOf(const boost::json::value& body, const char* name);

} // namespace kuvel::devhub
