#pragma once
// A check as JSON and back. Fields that exist only once an event set them are left out until then.
#include "domain/check.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace kuvel::domain {

boost::json::value checkToJson(const Check& check);
std::string checkToText(const Check& check);

// Nothing when the JSON is not a check.
std::optional<Check> checkFromJson(boost::json::value json);
std::optional<Check> checkFromText(std::string_view text);

} // namespace kuvel::domain
