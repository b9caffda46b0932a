#pragma once
// One record with representative values per slip type: what the slip designer previews and lists
// fields from, and what test prints print.
#include "printing/slip_types.h"

#include <boost/json/value.hpp>

namespace kuvel::printing {

const boost::json::value& sampleRecord(SlipType type);

} // namespace kuvel::printing
