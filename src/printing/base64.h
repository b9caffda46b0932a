#pragma once
// Standard base64 with padding (RFC 4648 §4), as the bridge and the hub carry printer bytes and the
// fiscal terminal hands over its pictures.
#include "printing/bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace kuvel::printing {

std::string base64Encode(const Bytes& bytes);
// White space is skipped and padding may be missing; any other foreign character gives nothing.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace kuvel::printing
