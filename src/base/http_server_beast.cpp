/*
 * Serves HTTP/1.1 on a loopback address, with WebSocket upgrades. `acceptLoop` registers each
 * accepted stream in `State::streams` and spawns `serve`, which reads requests one after another,
 * gives each to the handler and waits for its single answer before writing it and reading on. An
 * upgrade request goes to the upgrade handler and, if accepted, leaves `streams` for `runSocket`,
 * which keeps the socket in `State::sockets` while it reads messages. `State` is held by shared
 * pointer by the server and by every coroutine, so it outlives the `HttpServer`; `close` marks it
 * closed and shuts everything still registered.
 */
#include "base/http_server.h"

#include "base/websocket_queue.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using asio::use_awaitable;

namespace kuvel {

namespace {

// Declared ahead so that `State` can hold a set of sockets before `Socket` is defined.
struct Socket;

} // namespace

struct HttpServer::State {
  asio::io_context& io;
  Handler handler;
  UpgradeHandler upgrade;
  std::unique_ptr<tcp::acceptor> acceptor;
  // Plain HTTP connections, kept so `close` can reach them. `serve` removes its entry when it ends
  // or hands the connection over for an upgrade.
  std::set<std::shared_ptr<beast::tcp_stream>> streams;
  std::set<std::shared_ptr<Socket>> sockets;
  bool closed = false;
};

namespace {

using Request = http::request<http::string_body>;

struct Socket : WebSocketPeer, std::enable_shared_from_this<Socket> {
  websocket::stream<beast::tcp_stream> ws;
  // The queue's end callback only closes the queue; the read loop in `runSocket` does the removal
  // and `onClose`. `ws` comes first because the queue holds a reference to it.
  WebSocketQueue queue{ws, [this] { queue.close(); }};

  explicit Socket(tcp::socket socket) : ws(std::move(socket)) {}

  void send(std::string text) override { queue.push(std::move(text), shared_from_this()); }
  void close() override { queue.close(); }
};

ServerRequest plain(const Request& request) {
  ServerRequest out{std::string(request.method_string()), std::string(request.target()), {}, request.body()};
  for (const auto& field : request) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Names are lowered, so "Content-Type" and "content-type" meet on one key, and a repeated
    // header keeps only its last value.
    out.headers[name] = std::string(field.value());
  }
  return out;
}

http::response<http::string_body> beastResponse(const ServerResponse& answer, unsigned version, bool keepAlive) {
  http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
  response.set(http::field::content_type, answer.contentType);
  for (const auto& [name, value] : answer.headers) response.set(name, value);
  // Whether the connection stays open follows the request, and the answer says so in its headers.
  response.keep_alive(keepAlive);
  response.body() = answer.body;
  response.prepare_payload();
  return response;
}

asio::awaitable<void> runSocket(std::shared_ptr<HttpServer::State> state, std::shared_ptr<Socket> socket, Request request, Upgrade upgrade) {
  try {
    // A failed handshake ends here without `onOpen` or `onClose`, and the socket was never
    // registered.
    co_await socket->ws.async_accept(request, use_awaitable);
  } catch (const std::exception&) {
    co_return;
  }
  socket->ws.text(true);
  socket->queue.setReady(socket);
  // Registered so that `close()` can reach it.
  state->sockets.insert(socket);
  if (upgrade.onOpen) upgrade.onOpen(socket);
  try {
    for (;;) {
      beast::flat_buffer buffer;
      co_await socket->ws.async_read(buffer, use_awaitable);
      if (upgrade.onMessage) upgrade.onMessage(beast::buffers_to_string(buffer.data()));
    }
  } catch (const std::exception&) {
  }
  // The queue closes and the socket leaves the set before `onClose`, so no send from `onClose`
  // goes out.
  socket->queue.close();
  state->sockets.erase(socket);
  if (upgrade.onClose) upgrade.onClose();
}

asio::awaitable<void> serve(std::shared_ptr<HttpServer::State> state, std::shared_ptr<beast::tcp_stream> stream) {
  beast::flat_buffer buffer;
  try {
    for (;;) {
      http::request_parser<http::string_body> parser;
      // A request body over 16 MiB makes the read throw and ends the connection without an answer.
      parser.body_limit(16 * 1024 * 1024);
      co_await http::async_read(*stream, buffer, parser, use_awaitable);
      Request request = parser.release();
      if (websocket::is_upgrade(request)) {
        // Without an upgrade handler, every upgrade is refused with 404.
        Upgrade upgrade = state->upgrade ? state->upgrade(plain(request)) : Upgrade{404, "not found"};
        if (upgrade.refuseStatus != 0) {
          // Named, not a temporary inside co_await: GCC 12 mishandles such temporaries.
          const ServerResponse refusal{upgrade.refuseStatus, "text/plain; charset=utf-8", upgrade.refuseBody};
          auto response = beastResponse(refusal, request.version(), false);
          co_await http::async_write(*stream, response, use_awaitable);
          break;
        }
        // It leaves `streams` before its socket moves into the `Socket`, so that `close()` never
        // shuts an empty stream.
        state->streams.erase(stream);
        auto socket = std::make_shared<Socket>(stream->release_socket());
        co_await runSocket(state, socket, std::move(request), std::move(upgrade));
        co_return;
      }
      // The handler may answer later; the connection waits for it before reading on.
      asio::steady_timer answered(stream->get_executor(), asio::steady_timer::time_point::max());
      std::optional<ServerResponse> answer;
      // The callback points into this coroutine's frame. The weak pointer makes a late call do
      // nothing once the stream is gone, and a second answer is ignored.
      state->handler(plain(request), [&answered, &answer, alive = std::weak_ptr(stream)](ServerResponse response) {
        if (alive.expired() || answer) return;
        answer = std::move(response);
        answered.cancel();
      });
      // A handler that answered before returning skips the wait.
      if (!answer) {
        boost::system::error_code ec;
        co_await answered.async_wait(asio::redirect_error(use_awaitable, ec));
        if (!answer) break;
      }
      const bool keepAlive = request.keep_alive();
      auto response = beastResponse(*answer, request.version(), keepAlive);
      co_await http::async_write(*stream, response, use_awaitable);
      if (!keepAlive) break;
    }
  } catch (const std::exception&) {
    // The peer went away or sent something that is not HTTP.
  }
  beast::error_code ignored;
  stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
  state->streams.erase(stream);
}

asio::awaitable<void> acceptLoop(std::shared_ptr<HttpServer::State> state) {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = co_await state->acceptor->async_accept(asio::redirect_error(use_awaitable, ec));
    // Closing the acceptor aborts the pending accept; the `closed` check also covers an accept
    // that finished before the close.
    if (ec == asio::error::operation_aborted || state->closed) co_return;
    // Any other accept error is skipped, and accepting goes on.
    if (ec) continue;
    // Answers are small and each one is awaited: without this, Nagle's algorithm holds an answer
    // back until the peer's delayed acknowledgement, some 40 ms.
    socket.set_option(tcp::no_delay(true), ec);
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    state->streams.insert(stream);
    asio::co_spawn(state->io, serve(state, stream), asio::detached);
  }
}

} // namespace

HttpServer::HttpServer(asio::io_context& io, Handler handler, UpgradeHandler upgrade)
    : state_(std::make_shared<State>(State{io, std::move(handler), std::move(upgrade), nullptr, {}, {}, false})) {}

HttpServer::~HttpServer() { close(); }

unsigned short HttpServer::listen(const std::string& address, unsigned short port) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec || !ip.is_loopback()) throw std::runtime_error("listens on a loopback address only, not " + address);
  state_->acceptor = std::make_unique<tcp::acceptor>(state_->io);
  const tcp::endpoint endpoint(ip, port);
  state_->acceptor->open(endpoint.protocol());
  // Lets the port be bound again right after an earlier listener on it closed.
  state_->acceptor->set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor->bind(endpoint, ec);
  if (ec) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message());
  state_->acceptor->listen();
  asio::co_spawn(state_->io, acceptLoop(state_), asio::detached);
  // With port 0, the port the system picked is read back here.
  return state_->acceptor->local_endpoint().port();
}

void HttpServer::close() {
  // Repeated calls do nothing; the destructor calls it too.
  if (state_->closed) return;
  state_->closed = true;
  if (state_->acceptor) {
    boost::system::error_code ignored;
    state_->acceptor->close(ignored);
  }
  // The loop runs over copies, because each ending coroutine erases its own entry from these sets.
  for (const auto& stream : std::set(state_->streams)) {
    beast::error_code ignored;
    stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream->close();
  }
  for (const auto& socket : std::set(state_->sockets)) socket->close();
}

} // namespace kuvel
