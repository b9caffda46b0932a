#pragma once
// Whether a JSON value has the shape a description gives: what a debug run checks every answer and
// push against, and what the tests check answers with.
#include "api/type_description.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string>

namespace kuvel::api {

// The first place where `value` departs from `desc` ("check.lines.0.name: a text expected"), or
// nothing when it conforms. Members a record does not describe are allowed.
std::optional<std::string> shapeProblem(const TypeDesc& desc, const boost::json::value& value);

} // namespace kuvel::api
