#pragma once
// A slip template and a data record (JSON) made into a print document.
#include "base/time_zone.h"
#include "printing/print_doc.h"
#include "printing/slip_template.h"

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace kuvel::printing {

// A template whose sections repeat over big lists could otherwise grow a slip without end: past
// these, rendering fails with a TemplateError at the line it reached.
inline constexpr std::size_t maxRenderSteps = 100'000; // content lines and section passes
inline constexpr std::size_t maxRenderedBytes = 1024 * 1024;

struct RenderOptions {
  std::string timeZone{storeTimeZone};
};

// Fields are looked up from the innermost section's value outwards. Lines whose fields all came out
// empty disappear; a line without fields always prints.
PrintDoc renderTemplate(const SlipTemplate& slip, const boost::json::value& data, const RenderOptions& options = {});
// Through the parse cache; throws TemplateError for an invalid text.
PrintDoc renderTemplate(std::string_view text, const boost::json::value& data, const RenderOptions& options = {});

} // namespace kuvel::printing
