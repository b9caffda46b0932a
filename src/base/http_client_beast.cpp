/*
 * Carries HTTP requests and WebSocket connections as Beast coroutines on the core thread's
 * io_context. `send` spawns `exchange`, which splits the address with `targetOf`, then resolves,
 * connects, writes, reads the reply and hands either the reply or the exception text to `done`
 * through `answer`. `connect` builds a `Connection` and spawns its `run`, which opens the socket,
 * reports `onOpen`, marks the `WebSocketQueue` ready for writes and then reads messages until
 * something fails. The queue's closed flag is the state every callback checks, so no callback is
 * reported once the owner or the connection has closed it.
 */
#include "base/http_client.h"

#include "base/log.h"
#include "base/websocket_queue.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/url/parse.hpp>

#include <deque>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using asio::use_awaitable;

namespace kuvel {
namespace {

struct Target {
  std::string host;
  std::string port;
  std::string path;
};

// Splits http://host:port/path?query (or ws://); nothing for another scheme or a broken address.
std::optional<Target> targetOf(const std::string& url, std::string_view scheme) {
  auto parsed = boost::urls::parse_uri(url);
  // Only the exact scheme passes, so "https" or "wss" gives nothing, as does an address without a
  // host.
  if (!parsed || parsed->scheme() != scheme || parsed->host().empty()) return std::nullopt;
  std::string path = parsed->encoded_path().empty() ? "/" : std::string(parsed->encoded_path());
  if (parsed->has_query()) path += "?" + std::string(parsed->encoded_query());
  return Target{std::string(parsed->host()), parsed->has_port() ? std::string(parsed->port()) : "80", path};
}

// The caller's `done` runs once, outside the exchange's own error handling: a callback that throws
// is logged here and never answered a second time.
void answer(const std::function<void(std::optional<ClientResponse>, std::string)>& done, std::optional<ClientResponse> response, std::string error) {
  try {
    done(std::move(response), std::move(error));
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, std::string("http client: the answer's handler failed: ") + e.what());
  }
}

asio::awaitable<void> exchange(asio::io_context& io, ClientRequest request, std::function<void(std::optional<ClientResponse>, std::string)> done) {
  const auto target = targetOf(request.url, "http");
  if (!target) {
    answer(done, std::nullopt, "not an http address: " + request.url);
    co_return;
  }
  std::optional<ClientResponse> received;
  std::string error;
  try {
    beast::tcp_stream stream(io);
    // This is one deadline for the whole exchange, not one per step: it is not reset before
    // connect, write or read, so together they share `request.timeout`.
    stream.expires_after(request.timeout);
    tcp::resolver resolver(io);
    const auto endpoints = co_await resolver.async_resolve(target->host, target->port, use_awaitable);
    co_await stream.async_connect(endpoints, use_awaitable);
    stream.socket().set_option(tcp::no_delay(true));
    http::request<http::string_body> out{http::string_to_verb(request.method), target->path, 11};
    // The Host header always carries the port, even the default one ("h:80").
    out.set(http::field::host, target->host + ":" + target->port);
    for (const auto& [name, value] : request.headers) out.set(name, value);
    // A POST with an empty body still gets `Content-Length: 0` from `prepare_payload`, while a GET
    // without a body gets no length header.
    if (!request.body.empty() || request.method == "POST") {
      out.body() = request.body;
      out.prepare_payload();
    }
    co_await http::async_write(stream, out, use_awaitable);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A reply body over 64 MiB makes the read throw, so it reaches `done` as an error and not as a
    // cut-off body.
    parser.body_limit(64 * 1024 * 1024);
    co_await http::async_read(stream, buffer, parser, use_awaitable);
    auto response = parser.release();
    beast::error_code ignored;
    // The reply is already complete, so a failed shutdown is ignored.
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    // Every status counts as an answer: a 500 reaches `done` as a `ClientResponse`, not as an
    // error text.
    received = ClientResponse{static_cast<int>(response.result_int()), std::move(response.body())};
  } catch (const std::exception& e) {
    error = e.what();
  }
  answer(done, std::move(received), std::move(error));
}

// `ws` is declared before `queue` because the queue is built with a reference to it, and members
// are built in the order they are declared.
struct Connection : WebSocketConnection, std::enable_shared_from_this<Connection> {
  websocket::stream<beast::tcp_stream> ws;
  WebSocketCallbacks callbacks;
  WebSocketQueue queue{ws, [this] { ended(); }};

  Connection(asio::io_context& io, WebSocketCallbacks c) : ws(io), callbacks(std::move(c)) {}

  void send(std::string text) override { queue.push(std::move(text), shared_from_this()); }
  void close() override { queue.close(); }

  void ping() override {
    // Only one ping may be outstanding; a ping is also skipped before the handshake and after
    // close.
    if (!opened || queue.closed() || pinging) return;
    pinging = true;
    // The captured `self` keeps the connection alive until the ping completes; a failed ping only
    // clears the flag.
    ws.async_ping({}, [self = shared_from_this()](beast::error_code) { self->pinging = false; });
  }
  bool opened = false;
  bool pinging = false;

  // Ends the connection from its own side, telling the owner once.
  void ended() {
    // Because of this check, `onClose` runs at most once, and never after the owner's own
    // `close()`.
    if (queue.closed()) return;
    queue.close();
    if (callbacks.onClose) callbacks.onClose();
  }

  static asio::awaitable<void> run(std::shared_ptr<Connection> self, Target target, Millis openTimeout) {
    try {
      auto& lowest = beast::get_lowest_layer(self->ws);
      // `openTimeout` bounds connect and handshake; `expires_never` then lifts it, so an idle open
      // socket is not cut off later.
      lowest.expires_after(openTimeout);
      tcp::resolver resolver(self->ws.get_executor());
      const auto endpoints = co_await resolver.async_resolve(target.host, target.port, use_awaitable);
      co_await lowest.async_connect(endpoints, use_awaitable);
      co_await self->ws.async_handshake(target.host + ":" + target.port, target.path, use_awaitable);
      lowest.expires_never();
      // The owner may have closed the connection while it was opening; in that case it returns
      // without `onOpen`.
      if (self->queue.closed()) co_return;
      self->ws.text(true);
      // A raw pointer, because a shared one held by `ws`'s own callback would keep the connection
      // alive through itself.
      self->ws.control_callback([raw = self.get()](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::pong && !raw->queue.closed() && raw->callbacks.onPong) raw->callbacks.onPong();
      });
      self->opened = true;
      if (self->callbacks.onOpen) self->callbacks.onOpen();
      self->queue.setReady(self);
      for (;;) {
        beast::flat_buffer buffer;
        co_await self->ws.async_read(buffer, use_awaitable);
        // A message that arrives after close is dropped.
        if (self->queue.closed()) co_return;
        if (self->callbacks.onMessage) self->callbacks.onMessage(beast::buffers_to_string(buffer.data()));
      }
    } catch (const std::exception&) {
    }
    // A refused connect, a timeout or the peer's close all end here and report `onClose`, unless
    // the owner closed first.
    self->ended();
  }
};

} // namespace

void HttpClient::send(ClientRequest request, std::function<void(std::optional<ClientResponse>, std::string)> done) {
  asio::co_spawn(io_, exchange(io_, std::move(request), std::move(done)), asio::detached);
}

std::shared_ptr<WebSocketConnection> HttpClient::connect(const std::string& url, WebSocketCallbacks callbacks, Millis openTimeout) {
  auto connection = std::make_shared<Connection>(io_, std::move(callbacks));
  const auto target = targetOf(url, "ws");
  if (!target) {
    // It is posted instead of called here, so `onClose` for a bad address runs after `connect` has
    // returned the connection, as it would for any other failure.
    asio::post(io_, [connection] { connection->ended(); });
    return connection;
  }
  asio::co_spawn(io_, Connection::run(connection, *target, openTimeout), asio::detached);
  return connection;
}

} // namespace kuvel
