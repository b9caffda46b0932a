#pragma once
// A small HTTP/1.1 server with WebSocket upgrade on the core thread's io_context. Handlers see
// plain records; the Beast and Asio templates stay inside http_server_beast.cpp.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace kuvel {

struct ServerRequest {
  std::string method; // upper case
  std::string target; // path and query as sent
  std::map<std::string, std::string> headers; // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct ServerResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The server's end of one WebSocket. Sends go out in order; after close nothing more is sent.
class WebSocketPeer {
public:
  virtual ~WebSocketPeer() = default;
  virtual void send(std::string text) = 0;
  virtual void close() = 0;
};

// What an upgrade handler answers: a refusal (status ≠ 0), or the callbacks of the new socket.
struct Upgrade {
  int refuseStatus = 0;
  std::string refuseBody;
  std::function<void(std::shared_ptr<WebSocketPeer>)> onOpen;
  std::function<void(std::string)> onMessage;
  std::function<void()> onClose;
};

class HttpServer {
public:
  using Respond = std::function<void(ServerResponse)>;
  // Answers each request once through `respond`, now or later (on the same thread).
  using Handler = std::function<void(ServerRequest, Respond)>;
  using UpgradeHandler = std::function<Upgrade(const ServerRequest&)>;

  HttpServer(boost::asio::io_context& io, Handler handler, UpgradeHandler upgrade = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Starts listening; answers the bound port (0 picks a free one). Throws std::runtime_error for
  // an address that is not loopback or cannot be bound: nothing here listens beyond the machine.
  unsigned short listen(const std::string& address, unsigned short port);

  // Stops accepting and closes every open connection and socket.
  void close();

  struct State; // in http_server_beast.cpp

private:
  std::shared_ptr<State> state_;
};

} // namespace kuvel
