#pragma once
// The sending half both ends of a WebSocket share: texts go out one at a time, in the order they
// were sent, until the socket closes. Included only by the two Beast files.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace kuvel {

class WebSocketQueue {
public:
  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  // `failed` runs when a write fails (the owner closes and tells whoever needs to know).
  WebSocketQueue(Stream& ws, std::function<void()> failed) : ws_(ws), failed_(std::move(failed)) {}

  // Queues a text; writing starts once `ready` (the client's socket may not be open yet).
  void push(std::string text, const std::shared_ptr<void>& owner) {
    if (closed_) return;
    outgoing_.push_back(std::move(text));
    start(owner);
  }

  void setReady(const std::shared_ptr<void>& owner) {
    ready_ = true;
    start(owner);
  }

  // Shuts the socket; nothing more is written.
  void close() {
    if (closed_) return;
    closed_ = true;
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    boost::beast::get_lowest_layer(ws_).close();
  }

  bool closed() const { return closed_; }

private:
  void start(const std::shared_ptr<void>& owner) {
    if (!ready_ || writing_ || outgoing_.empty()) return;
    writing_ = true;
    boost::asio::co_spawn(ws_.get_executor(), drain(owner), boost::asio::detached);
  }

  // `owner` keeps the stream alive while writes are in flight.
  boost::asio::awaitable<void> drain(std::shared_ptr<void> owner) {
    try {
      while (!outgoing_.empty() && !closed_) {
        co_await ws_.async_write(boost::asio::buffer(outgoing_.front()), boost::asio::use_awaitable);
        outgoing_.pop_front();
      }
    } catch (const std::exception&) {
      if (failed_) failed_();
    }
    writing_ = false;
  }

  Stream& ws_;
  std::function<void()> failed_;
  std::deque<std::string> outgoing_;
  bool ready_ = false;
  bool writing_ = false;
  bool closed_ = false;
};

} // namespace kuvel
