#pragma once
// Instants as the wire writes them: ISO-8601 texts with an offset, compared as instants.
#include "base/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace kuvel {

// "2026-10-23T12:00:00Z", "2026-10-23T15:00:00.250+03:00", "...+0300"; seconds and fractions are
// optional. A text without an offset is refused: it names no instant. Precision is milliseconds.
std::optional<TimePoint> parseInstant(std::string_view text);

// UTC with milliseconds: "2026-10-23T12:00:00.000Z".
std::string formatInstant(TimePoint at);

std::int64_t unixMillis(TimePoint at);
TimePoint fromUnixMillis(std::int64_t ms);

} // namespace kuvel
