#pragma once
// An instant written as ISO 8601 text, for tests that pin the clock to a day and hour.
#include "base/instant.h"

namespace kuvel::test {

inline TimePoint at(const char* text) { return *parseInstant(text); }

} // namespace kuvel::test
