#include "app/core_loop.h"

#include "base/log.h"

#include <exception>
#include <string>

namespace kuvel::app {

void runCore(boost::asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (const std::exception& e) {
      logLine(LogLevel::Error, std::string("core: a handler failed and was left behind: ") + e.what());
    } catch (...) {
      logLine(LogLevel::Error, "core: a handler failed with an exception of unknown type and was left behind");
    }
    // run() may be called again after a handler threw; the io_context is not stopped by it.
  }
}

} // namespace kuvel::app
