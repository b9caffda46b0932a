// Any message from a screen gives a request or an error answer, never a crash.
#include "api/bridge_protocol.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = kuvel::api::parseRequest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (const auto* bad = std::get_if<kuvel::api::Malformed>(&parsed)) (void)kuvel::api::errorText(bad->id, bad->error);
  return 0;
}
