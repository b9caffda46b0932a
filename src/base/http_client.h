#pragma once
// The core's HTTP and WebSocket client (plain http and ws, as the store network speaks them), on
// the core thread's io_context. Every call has a time limit and ends with an answer or nothing.
#include "base/clock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace kuvel {

struct ClientRequest {
  std::string method = "GET";
  std::string url; // http://host[:port]/path?query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Millis timeout{10'000};
};

struct ClientResponse {
  int status = 0;
  std::string body;
};

// The client's end of a WebSocket.
class WebSocketConnection {
public:
  virtual ~WebSocketConnection() = default;
  virtual void send(std::string text) = 0;
  // A protocol ping; the peer's pong comes to `onPong`.
  virtual void ping() = 0;
  virtual void close() = 0; // no callback runs after close
};

struct WebSocketCallbacks {
  std::function<void()> onOpen;
  std::function<void(std::string)> onMessage;
  std::function<void()> onClose; // also when the connection could not be opened
  std::function<void()> onPong;
};

class HttpClient {
public:
  explicit HttpClient(boost::asio::io_context& io) : io_(io) {}

  // `done` runs once on the core thread: the answer (any status), or nothing with the reason.
  void send(ClientRequest request, std::function<void(std::optional<ClientResponse>, std::string error)> done);

  // Opens ws://host[:port]/path?query; the callbacks run on the core thread.
  std::shared_ptr<WebSocketConnection> connect(const std::string& url, WebSocketCallbacks callbacks, Millis openTimeout = Millis{10'000});

private:
  boost::asio::io_context& io_;
};

} // namespace kuvel
