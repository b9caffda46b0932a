#pragma once
// Serve mode: the embedded screens over HTTP and the bridge over a WebSocket at /bridge, on a
// loopback address only. A bridge connection must carry the access token (?token=...).
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace kuvel::api {
class ScreenApi;
}

namespace kuvel::shell {

class ServeServer {
public:
  ServeServer(boost::asio::io_context& io, api::ScreenApi& api, std::string token);
  ~ServeServer();

  // Starts listening; answers the bound port (a port of 0 picks a free one). Throws
  // std::runtime_error for an address that is not loopback or cannot be bound.
  unsigned short listen(const std::string& address, unsigned short port);

private:
  struct State;
  std::shared_ptr<State> state_;
};

} // namespace kuvel::shell
