#pragma once
// The core's way to the host commands: each call runs through the command table and its answer
// comes back to the core thread.
#include "base/host_port.h"

namespace boost::asio {
class io_context;
}
namespace kuvel::host {
class CommandTable;
}

namespace kuvel::app {

class CoreHostPort final : public HostPort {
public:
  CoreHostPort(const host::CommandTable& table, boost::asio::io_context& core) : table_(table), core_(core) {}
  void call(std::string name, boost::json::object args, Done done) override;

private:
  const host::CommandTable& table_;
  boost::asio::io_context& core_;
};

} // namespace kuvel::app
