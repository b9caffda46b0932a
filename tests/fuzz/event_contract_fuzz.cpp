// Any text, however malformed, deep or large, gives a list of problems or a valid event.
#include "events/contract.h"
#include "events/event.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  boost::system::error_code ec;
  const auto value = boost::json::parse(text, ec);
  if (!ec) {
    const auto result = kuvel::events::validateEvent(value);
    // What the contract carries must itself pass the contract.
    if (result.valid() && !kuvel::events::validateEvent(result.carried).valid()) std::abort();
  }
  (void)kuvel::events::Event::received(text);
  return 0;
}
