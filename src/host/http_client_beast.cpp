// The HTTP client: Boost.Beast over Asio, TLS through OpenSSL with the system's trusted
// certificates. Every Beast and Asio template of the host lives in this file.
#include "host/http_client.h"

#include "host/command_table.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <openssl/ssl.h>

#include <exception>
#include <variant>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace urls = boost::urls;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace kuvel::host {
namespace {

constexpr auto kUseAwaitable = asio::use_awaitable;

// One request's destination: host without IPv6 brackets for resolution and the TLS name, authority
// as written for the Host header, and a path that carries the query.
struct Target {
  bool tls = false;
  std::string host;      // name or address, without brackets
  std::string authority; // for the Host header
  std::uint16_t port = 0;
  std::string path;
};

bool sameOrigin(const Target& a, const Target& b) { return a.tls == b.tls && a.host == b.host && a.port == b.port; }

// Runs one call with every redirect against a single deadline fixed at construction. Method, body
// and headers are copies that redirects may change; call_ is a reference, so the HttpCall must
// outlive run().
class Exchange {
public:
  explicit Exchange(const HttpCall& call) : call_(call), deadline_(Clock::now() + call.timeout), method_(call.method), body_(call.body), headers_(call.headers) {}

  // Each round is one full exchange on a new connection; a Location is resolved against the
  // current URL and followed. With maxRedirects 5, five redirects are followed and a Location in
  // the sixth response fails.
  asio::awaitable<HttpAnswer> run() {
    std::string url = call_.url;
    Target target = parse(url);
    for (unsigned redirects = 0;; ++redirects) {
      auto [answer, location] = co_await once(url, target);
      if (!location) co_return answer;
      if (redirects == call_.maxRedirects) fail(url, "too many redirects");
      urls::url next;
      auto ref = urls::parse_uri_reference(*location);
      if (!ref) fail(url, "redirect to an invalid address: " + ref.error().message());
      auto base = urls::parse_uri(url);
      if (auto resolved = urls::resolve(*base, *ref, next); !resolved) fail(url, "redirect to an invalid address: " + resolved.error().message());
      // A fragment is never sent, so it is dropped before the next request.
      next.remove_fragment();
      url = std::string(next.buffer());
      Target nextTarget = parse(url);
      redirectMethod(answer.status);
      // Credentials meant for one site are not handed to another.
      if (!sameOrigin(target, nextTarget)) dropHeaders({"authorization", "cookie", "proxy-authorization"});
      target = std::move(nextTarget);
    }
  }

private:
  // Every failure becomes a CommandError naming the URL, which httpExchange rethrows to its
  // caller.
  [[noreturn]] void fail(const std::string& url, const std::string& reason) const { throw CommandError("request to " + url + " failed: " + reason); }

  // Past the deadline every error reads as the whole-call time-out; a Beast timeout before it came
  // from the connect limit while connecting, or from the deadline otherwise.
  std::string reasonOf(const error_code& ec, bool connecting) const {
    if (Clock::now() >= deadline_) return "operation timed out after " + std::to_string(call_.timeout.count()) + " ms";
    if (ec == beast::error::timeout) return connecting ? "connection timed out" : "operation timed out";
    return ec.message();
  }

  Target parse(const std::string& url) const {
    auto parsed = urls::parse_uri(url);
    if (!parsed) fail(url, "invalid address: " + parsed.error().message());
    const urls::url_view& u = *parsed;
    Target t;
    if (u.scheme_id() == urls::scheme::https) t.tls = true;
    else if (u.scheme_id() != urls::scheme::http) fail(url, "unsupported scheme");
    t.host = u.host();
    // host() keeps the brackets of an IPv6 literal; they are stripped so resolution and TLS see
    // the bare address.
    if (t.host.size() >= 2 && t.host.front() == '[') t.host = t.host.substr(1, t.host.size() - 2);
    if (t.host.empty()) fail(url, "address without a host");
    t.port = u.has_port() ? u.port_number() : (t.tls ? 443 : 80);
    if (u.has_port() && u.port_number() == 0) fail(url, "invalid port");
    t.authority = std::string(u.encoded_host_and_port());
    t.path = std::string(u.encoded_path());
    if (t.path.empty()) t.path = "/";
    if (u.has_query()) t.path += "?" + std::string(u.encoded_query());
    return t;
  }

  void redirectMethod(unsigned status) {
    // A 303 turns any method but HEAD into GET; 301 and 302 do so only for POST; 307 and 308 keep
    // method and body. A request that becomes GET also loses its body headers.
    const bool toGet = status == 303 ? method_ != "HEAD" : (status == 301 || status == 302) && method_ == "POST";
    if (!toGet) return;
    method_ = "GET";
    body_.reset();
    dropHeaders({"content-type", "content-length", "content-encoding", "transfer-encoding"});
  }

  void dropHeaders(std::initializer_list<const char*> names) {
    std::erase_if(headers_, [&](const auto& header) {
      for (const char* name : names)
        if (beast::iequals(header.first, name)) return true;
      return false;
    });
  }

  // Endpoints answered by route are used as given with no name lookup; otherwise the name is
  // resolved, raced against a timer set to the earlier of the deadline and the connect limit.
  asio::awaitable<tcp::resolver::results_type> endpoints(const std::string& url, const Target& target) {
    if (call_.route) {
      if (auto fixed = call_.route(url)) {
        std::vector<tcp::endpoint> list;
        for (const auto& e : *fixed) list.emplace_back(asio::ip::make_address(e.address), e.port);
        co_return tcp::resolver::results_type::create(list.begin(), list.end(), target.host, std::to_string(target.port));
      }
    }
    using namespace asio::experimental::awaitable_operators;
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    asio::steady_timer timer(executor, std::min(deadline_, Clock::now() + call_.connectLimit));
    error_code ec, timerEc;
    auto result = co_await (resolver.async_resolve(target.host, std::to_string(target.port), asio::redirect_error(kUseAwaitable, ec)) ||
                            timer.async_wait(asio::redirect_error(kUseAwaitable, timerEc)));
    // Index 1 means the timer finished first, and the || operator cancels the resolve.
    if (result.index() == 1) fail(url, reasonOf(beast::error::timeout, true));
    if (ec) fail(url, "address not resolved: " + ec.message());
    co_return std::get<0>(result);
  }

  template <class Stream>
  asio::awaitable<std::pair<HttpAnswer, std::optional<std::string>>> talk(Stream& stream, const std::string& url, const Target& target) {
    http::request<http::string_body> request;
    request.method_string(method_);
    request.target(target.path);
    request.version(11);
    request.set(http::field::host, target.authority);
    request.set(http::field::connection, "close");
    // Caller headers are set after Host and Connection, so a caller's header of the same name
    // replaces them.
    for (const auto& [name, value] : headers_) request.set(name, value);
    if (body_) {
      request.body() = *body_;
      // prepare_payload sets Content-Length from the body.
      request.prepare_payload();
    }
    // Writing and reading share the call's deadline, counted from construction, not a fresh limit
    // per step.
    beast::get_lowest_layer(stream).expires_at(deadline_);
    error_code ec;
    co_await http::async_write(stream, request, asio::redirect_error(kUseAwaitable, ec));
    if (ec) fail(url, reasonOf(ec, false));

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.header_limit(64 * 1024);
    parser.body_limit(call_.bodyLimit);
    // A HEAD response has no body even when it declares a length, so the parser is told not to
    // wait for one.
    if (method_ == "HEAD") parser.skip(true);
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(kUseAwaitable, ec));
    // A declared length over the limit is found with the header: an answer without its body.
    const bool tooLong = ec == http::error::body_limit && parser.is_header_done();
    if (ec && !tooLong) fail(url, reasonOf(ec, false));

    HttpAnswer answer;
    answer.status = parser.get().result_int();
    answer.contentType = std::string(parser.get()[http::field::content_type]);
    const bool redirect = answer.status == 301 || answer.status == 302 || answer.status == 303 || answer.status == 307 || answer.status == 308;
    // A redirect status without a Location is returned as an ordinary answer, its body read like
    // any other.
    if (redirect && parser.get().count(http::field::location)) {
      co_return std::pair{std::move(answer), std::optional<std::string>(parser.get()[http::field::location])};
    }
    if (tooLong) co_return std::pair{std::move(answer), std::optional<std::string>()};
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(kUseAwaitable, ec));
    // The body is kept only when the read ends without error and the message is complete; a
    // cut-off or over-limit body leaves it absent while the status stays.
    if (!ec && parser.is_done()) answer.body = std::move(parser.get().body());
    co_return std::pair{std::move(answer), std::optional<std::string>()};
  }

  asio::awaitable<std::pair<HttpAnswer, std::optional<std::string>>> once(const std::string& url, const Target& target) {
    auto list = co_await endpoints(url, target);
    auto executor = co_await asio::this_coro::executor;
    beast::tcp_stream tcpStream(executor);
    // This expiry bounds both the connect and the TLS handshake; talk resets it to the deadline
    // only afterwards.
    tcpStream.expires_at(std::min(deadline_, Clock::now() + call_.connectLimit));
    error_code ec;
    co_await tcpStream.async_connect(list, asio::redirect_error(kUseAwaitable, ec));
    if (ec) fail(url, reasonOf(ec, true));
    if (!target.tls) co_return co_await talk(tcpStream, url, target);

    // The certificate must chain to the system's trusted roots and match the host name, which is
    // also sent as SNI.
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.set_default_verify_paths();
    context.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> tlsStream(std::move(tcpStream), context);
    if (!SSL_set_tlsext_host_name(tlsStream.native_handle(), target.host.c_str())) fail(url, "TLS set-up failed");
    tlsStream.set_verify_callback(asio::ssl::host_name_verification(target.host));
    co_await tlsStream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(kUseAwaitable, ec));
    if (ec) fail(url, reasonOf(ec, true));
    co_return co_await talk(tlsStream, url, target);
  }

  const HttpCall& call_;
  const Clock::time_point deadline_;
  std::string method_;
  std::optional<std::string> body_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

} // namespace

// Runs the exchange to completion on its own io_context, blocking the calling thread; the
// completion handler stores either the answer or the exception, and the exception is rethrown
// here.
HttpAnswer httpExchange(const HttpCall& call) {
  asio::io_context io;
  Exchange exchange(call);
  std::variant<std::monostate, HttpAnswer, std::exception_ptr> outcome;
  asio::co_spawn(io, exchange.run(), [&](std::exception_ptr error, HttpAnswer answer) {
    if (error) outcome = error;
    else outcome = std::move(answer);
  });
  io.run();
  if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
  return std::move(std::get<HttpAnswer>(outcome));
}

} // namespace kuvel::host
