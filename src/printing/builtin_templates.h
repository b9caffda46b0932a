#pragma once
// The template each slip type prints with when the store has none of its own.
#include "printing/slip_types.h"

#include <string_view>

namespace kuvel::printing {

std::string_view builtinTemplate(SlipType type);

} // namespace kuvel::printing
