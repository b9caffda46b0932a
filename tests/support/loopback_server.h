/*
 * Stands up a TCP listener on the loopback address with a port picked by the kernel, and serves
 * connections one at a time on a background thread. The constructor binds, listens, reads the port
 * back and starts the thread; run accepts each connection, hands its descriptor to the handler and
 * closes it once the handler returns. The free helpers work on such a descriptor: writeAll sends a
 * whole string, readToEnd reads until the peer closes, readHttpRequest parses one request's head
 * and body, and httpResponse builds a reply that ends with the connection. The handler runs on the
 * server's thread, so any state it shares with the test is touched from two threads.
 */
#pragma once
// A TCP server on 127.0.0.1 with a random port; each connection is handed to the handler on the
// server's own thread, one after the other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace kuvel::test {

class LoopbackServer {
public:
  using Handler = std::function<void(int fd)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 in the zeroed address, so the kernel picks a free one, which getsockname
    // reads back below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    // sin_port comes back in network byte order; ntohs turns it into the number that url() writes.
    port_ = ntohs(address.sin_port);
    // The thread starts last, after listener_ and port_ are set, because run uses listener_ from
    // its first step.
    thread_ = std::thread([this] { run(); });
  }
  ~LoopbackServer() {
    // Shutting the listener down makes the blocked accept4 fail, so run returns and join can
    // finish. A handler still running holds up the join until it returns.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
  void run() {
    while (!stopping_) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failing accept, as after the shutdown in the destructor, ends the server for good.
      if (fd < 0) return;
      // The handler does not own fd. It is closed here once the handler returns, and the client
      // sees that close as the end of the response.
      handler_(fd);
      ::close(fd);
    }
  }

  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

inline void writeAll(int fd, const std::string& data) {
  for (std::size_t done = 0; done < data.size();) {
    // The loop is needed because send may take fewer bytes than asked. MSG_NOSIGNAL keeps a closed
    // peer from raising SIGPIPE. An error or a zero stops the loop and leaves the rest unsent.
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Everything the peer sends until it closes its side.
inline std::string readToEnd(int fd) {
  std::string data;
  char buffer[65536];
  // Stops at end of stream (0) or on an error (negative) and keeps whatever arrived before.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) data.append(buffer, static_cast<std::size_t>(n));
  return data;
}

struct HttpRequestSeen {
  std::string method, target;
  std::map<std::string, std::string> headers; // names in lower case
  std::string body;
};

// One request: the head and as many body bytes as Content-Length says.
inline HttpRequestSeen readHttpRequest(int fd) {
  std::string data;
  char buffer[65536];
  std::size_t headEnd;
  // Reads until the blank line that ends the head; bytes read past it are the start of the body. A
  // peer that closes before then yields an empty request.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    data.append(buffer, static_cast<std::size_t>(n));
  }
  HttpRequestSeen request;
  const std::string head = data.substr(0, headEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  request.method = first.substr(0, first.find(' '));
  // The target is the text between the first and last space, e.g. "GET /v1/role HTTP/1.1" gives
  // /v1/role.
  request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    // The last header line has no CRLF inside head, so it runs to the end of head.
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A later header with the same lower-cased name overwrites an earlier one, and spaces after
    // the colon are dropped.
    request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  request.body = data.substr(headEnd + 4);
  // Without Content-Length the body is only what came with the head.
  const std::size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
  while (request.body.size() < length) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A peer that closes early leaves the body short. Bytes beyond Content-Length that arrived in
    // the same read are kept.
    if (n <= 0) break;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

inline std::string httpResponse(int status, const std::string& body, const std::string& extraHeaders = "") {
  // The reason phrase is always X. Connection: close matches run, which closes fd after the
  // handler. Each header in extraHeaders must end with its own CRLF.
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
}

} // namespace kuvel::test
