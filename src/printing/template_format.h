#pragma once
// How a template field prints a value of the data record (Turkish conventions).
#include "printing/slip_template.h"

#include <boost/json/fwd.hpp>

#include <string>
#include <string_view>

namespace kuvel::printing {

// A missing (null pointer) or null value prints empty whatever the format. Without a format,
// objects and lists print empty, numbers in plain decimal notation ("1.5"), booleans as
// "true"/"false". `money` reads a number of kuruş ("36.100,00"); `time`, `date` and `datetime` read
// an ISO-8601 instant or Unix milliseconds and show it in `timeZone` ("12:30", "23.10.2026",
// "23.10.2026 12:30"). A value a format cannot read prints empty.
std::string formatField(const boost::json::value* value, FieldFormat format, std::string_view timeZone);

} // namespace kuvel::printing
