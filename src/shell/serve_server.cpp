#include "shell/serve_server.h"

#include "api/screen_api.h"
#include "base/log.h"
#include "base/random.h"
#include "shell/resources.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/url/parse.hpp>

#include <deque>
#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using asio::use_awaitable;

namespace kuvel::shell {

struct ServeServer::State {
  asio::io_context& io;
  api::ScreenApi& api;
  std::string token;
  std::unique_ptr<tcp::acceptor> acceptor;
};

namespace {

using Request = http::request<http::string_body>;

// One screen on the bridge. Writes go out one at a time, in the order they were made.
struct BridgeConnection : std::enable_shared_from_this<BridgeConnection> {
  websocket::stream<beast::tcp_stream> ws;
  std::deque<std::string> outgoing;
  bool writing = false;
  bool closed = false;

  explicit BridgeConnection(tcp::socket socket) : ws(std::move(socket)) {}

  void send(std::string text) {
    if (closed) return;
    outgoing.push_back(std::move(text));
    if (writing) return;
    writing = true;
    asio::co_spawn(ws.get_executor(), drain(shared_from_this()), asio::detached);
  }

  static asio::awaitable<void> drain(std::shared_ptr<BridgeConnection> self) {
    try {
      while (!self->outgoing.empty() && !self->closed) {
        co_await self->ws.async_write(asio::buffer(self->outgoing.front()), use_awaitable);
        self->outgoing.pop_front();
      }
    } catch (const std::exception&) {
      self->closed = true;
    }
    self->writing = false;
  }
};

bool tokenMatches(std::string_view target, const std::string& token) {
  auto url = boost::urls::parse_origin_form(target);
  if (!url || url->path() != "/bridge") return false;
  auto params = url->params();
  auto it = params.find("token");
  return it != params.end() && (*it).has_value && secretsEqual((*it).value, token);
}

http::response<http::string_body> textResponse(const Request& request, http::status status, std::string body) {
  http::response<http::string_body> response{status, request.version()};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.keep_alive(false);
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

asio::awaitable<void> runBridge(std::shared_ptr<ServeServer::State> state, beast::tcp_stream stream, Request request) {
  auto connection = std::make_shared<BridgeConnection>(stream.release_socket());
  co_await connection->ws.async_accept(request, use_awaitable);
  connection->ws.text(true);
  const auto id = state->api.connect([weak = std::weak_ptr(connection)](std::string text) {
    if (auto c = weak.lock()) c->send(std::move(text));
  });
  try {
    for (;;) {
      beast::flat_buffer buffer;
      co_await connection->ws.async_read(buffer, use_awaitable);
      state->api.receive(id, beast::buffers_to_string(buffer.data()));
    }
  } catch (const std::exception&) {
  }
  connection->closed = true;
  state->api.disconnect(id);
}

asio::awaitable<void> serveHttp(std::shared_ptr<ServeServer::State> state, tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  try {
    for (;;) {
      Request request;
      co_await http::async_read(stream, buffer, request, use_awaitable);
      if (websocket::is_upgrade(request)) {
        if (!tokenMatches(request.target(), state->token)) {
          co_await http::async_write(stream, textResponse(request, http::status::unauthorized, "erişim anahtarı geçersiz"), use_awaitable);
          co_return;
        }
        co_await runBridge(state, std::move(stream), std::move(request));
        co_return;
      }
      if (request.method() != http::verb::get && request.method() != http::verb::head) {
        co_await http::async_write(stream, textResponse(request, http::status::method_not_allowed, "yalnız GET"), use_awaitable);
        co_return;
      }
      const Resource* resource = findResource(request.target());
      if (!resource) {
        co_await http::async_write(stream, textResponse(request, http::status::not_found, "bulunamadı"), use_awaitable);
        co_return;
      }
      http::response<http::span_body<const char>> response{http::status::ok, request.version()};
      response.set(http::field::content_type, resource->mime);
      response.set(http::field::cache_control, "no-store");
      response.set("X-Content-Type-Options", "nosniff");
      response.keep_alive(request.keep_alive());
      response.body() = {reinterpret_cast<const char*>(resource->bytes.data()), resource->bytes.size()};
      response.prepare_payload();
      if (request.method() == http::verb::head) response.body() = {};
      co_await http::async_write(stream, response, use_awaitable);
      if (!response.keep_alive()) co_return;
    }
  } catch (const std::exception&) {
    // The peer went away or sent something that is not HTTP: nothing to answer.
  }
}

asio::awaitable<void> acceptLoop(std::shared_ptr<ServeServer::State> state) {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = co_await state->acceptor->async_accept(asio::redirect_error(use_awaitable, ec));
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) continue;
    asio::co_spawn(state->io, serveHttp(state, std::move(socket)), asio::detached);
  }
}

} // namespace

ServeServer::ServeServer(asio::io_context& io, api::ScreenApi& api, std::string token)
    : state_(std::make_shared<State>(State{io, api, std::move(token), nullptr})) {}

ServeServer::~ServeServer() {
  if (state_->acceptor) state_->acceptor->close();
}

unsigned short ServeServer::listen(const std::string& address, unsigned short port) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec || !ip.is_loopback()) throw std::runtime_error("serve mode listens on a loopback address only, not " + address);
  state_->acceptor = std::make_unique<tcp::acceptor>(state_->io);
  const tcp::endpoint endpoint(ip, port);
  state_->acceptor->open(endpoint.protocol());
  state_->acceptor->set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor->bind(endpoint, ec);
  if (ec) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message());
  state_->acceptor->listen();
  asio::co_spawn(state_->io, acceptLoop(state_), asio::detached);
  return state_->acceptor->local_endpoint().port();
}

} // namespace kuvel::shell
