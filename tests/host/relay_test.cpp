// http_request against loopback servers, and the address policy. The cases that name other
// addresses run, like every case of this program, where only loopback exists.
#include "host/command_table.h"
#include "host/device_commands.h"
#include "host/relay_policy.h"
#include "host/worker_pool.h"
#include "support/loopback_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

using namespace kuvel::host;
using namespace kuvel::test;
namespace json = boost::json;

namespace {

// Each Relay has its own two-worker pool and command table with the device commands. workers is
// declared first because the table is built from it.
struct Relay {
  WorkerPool workers{2};
  CommandTable table{workers};
  Relay() { addDeviceCommands(table, updateSettingsForThisProgram()); }

  // http_request takes its fields under a "request" key, and this wraps them.
  Outcome request(json::object request) { return table.callAndWait("http_request", json::object{{"request", std::move(request)}}); }
  Outcome get(const std::string& url) { return request({{"method", "GET"}, {"url", url}}); }
};

// Answers every request with what `respond` makes of it and remembers the requests.
class Site {
public:
  // The handler logs the request before answering, so by the time the relay has its response,
  // seen() includes that request.
  explicit Site(std::function<std::string(const HttpRequestSeen&)> respond)
      : respond_(std::move(respond)), server_([this](int fd) {
          HttpRequestSeen request = readHttpRequest(fd);
          {
            std::lock_guard lock(mutex_);
            seen_.push_back(request);
          }
          writeAll(fd, respond_(request));
        }) {}
  std::string url(const std::string& path = "/") const { return server_.url(path); }
  // A copy taken under the lock, since the server's thread may append at the same time.
  std::vector<HttpRequestSeen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

private:
  std::function<std::string(const HttpRequestSeen&)> respond_;
  std::mutex mutex_;
  std::vector<HttpRequestSeen> seen_;
  LoopbackServer server_;
};

// Reads the body string of a successful outcome.
std::string bodyOf(const Outcome& outcome) { return std::string(outcome.value.at("body").get_string()); }

} // namespace

TEST(RelayPolicy, PlainHttpOnlyReachesTheStoreNetwork) {
  Relay relay;
  struct Case {
    const char* url;
    const char* error; // nullptr: passes the policy
  };
  const Case cases[] = {
      {"http://8.8.8.8/", "şifresiz http yalnız mağaza ağında kullanılabilir"},
      {"http://172.32.0.1/", "şifresiz http yalnız mağaza ağında kullanılabilir"},
      {"http://169.255.0.1/", "şifresiz http yalnız mağaza ağında kullanılabilir"},
      {"http://[2001:db8::1]:80/", "şifresiz http yalnız mağaza ağında kullanılabilir"},
      {"http://[::ffff:10.0.0.1]:80/", "şifresiz http yalnız mağaza ağında kullanılabilir"},
      {"ftp://10.0.0.5/", "yalnız http(s) adresleri"},
      {"HTTP://10.0.0.5/", "yalnız http(s) adresleri"},
      {"file:///etc/passwd", "yalnız http(s) adresleri"},
      {"http://10.0.0.5:8790/info", nullptr},
      {"http://192.168.1.10", nullptr},
      {"http://172.31.255.254:81/", nullptr},
      {"http://169.254.1.1/", nullptr},
  };
  for (const auto& c : cases) {
    // The 2000 ms timeout bounds the attempts that pass the policy.
    const Outcome outcome = relay.request({{"method", "GET"}, {"url", c.url}, {"timeout_ms", 2000}});
    ASSERT_FALSE(outcome.ok) << c.url; // nothing but loopback exists here
    if (c.error) {
      EXPECT_EQ(outcome.error, c.error) << c.url;
    } else {
      // Allowed: the client tried and found no route.
      EXPECT_TRUE(outcome.error.starts_with(std::string("request to ") + c.url)) << c.url << ": " << outcome.error;
    }
  }
}

TEST(RelayPolicy, TheAddressCheckedIsTheAuthorityBeforeTheFirstSlash) {
  std::vector<std::pair<std::string, std::string>> asked;
  // The injected resolver records what it is asked and answers with one private endpoint, so
  // relayRoute accepts each URL.
  auto resolve = [&](const std::string& host, const std::string& port) {
    asked.emplace_back(host, port);
    return std::vector<IpEndpoint>{{"192.168.1.10", 80}};
  };
  relayRoute("http://192.168.1.10", resolve);
  relayRoute("http://192.168.1.10:8787?x=1", resolve);
  relayRoute("http://[::1]:8080/a:b", resolve);
  // The port is everything between the host and the first slash. With no port it is "80". With
  // "?x=1" and no slash, the query stays in the port text. In the IPv6 case the brackets go and
  // the colon in the path is ignored.
  const std::vector<std::pair<std::string, std::string>> expected{{"192.168.1.10", "80"}, {"192.168.1.10", "8787?x=1"}, {"::1", "8080"}};
  EXPECT_EQ(asked, expected);

  // Without an injected resolver a real lookup is made, and the port text "8787?x=1" cannot be
  // resolved, so relayRoute throws.
  try {
    relayRoute("http://192.168.1.10:8787?x=1");
    FAIL() << "resolved";
  } catch (const CommandError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("adres çözülemedi: ")) << e.what();
  }
}

TEST(RelayPolicy, ANameWithOnePublicAddressIsRefused) {
  // One public address among private ones refuses the whole name. Loopback counts as allowed next
  // to a private address, and both endpoints are returned. For https, relayRoute returns no value
  // even when the name has a public address.
  auto mixed = [](const std::string&, const std::string&) { return std::vector<IpEndpoint>{{"10.1.2.3", 80}, {"8.8.4.4", 80}}; };
  EXPECT_THROW(relayRoute("http://kasa.local/", mixed), CommandError);
  auto store = [](const std::string&, const std::string&) { return std::vector<IpEndpoint>{{"10.1.2.3", 80}, {"::1", 80}}; };
  EXPECT_EQ(relayRoute("http://kasa.local/", store)->size(), 2u);
  EXPECT_FALSE(relayRoute("https://kasa.example/", mixed).has_value());
}

TEST(RelayPolicy, RedirectsAreCheckedLikeTheFirstAddress) {
  // The first hop, to loopback, passes. The Location then names a public plain-http address, which
  // is refused as if it had been asked for first.
  Site site([](const HttpRequestSeen&) { return httpResponse(302, "", "Location: http://8.8.8.8/\r\n"); });
  Relay relay;
  EXPECT_EQ(relay.get(site.url()).error, "şifresiz http yalnız mağaza ağında kullanılabilir");
}

TEST(Relay, AnyStatusIsAnAnswerWithItsBody) {
  // A 404 is a successful outcome carrying its status and body. Only a failure to get an answer is
  // an error.
  Site site([](const HttpRequestSeen&) { return httpResponse(404, R"({"error":"yok"})", "Content-Type: application/json\r\n"); });
  Relay relay;
  const Outcome outcome = relay.get(site.url("/v1/x"));
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(json::serialize(outcome.value), R"({"status":404,"body":"{\"error\":\"yok\"}"})");
}

TEST(Relay, SendsMethodHeadersAndBodyInTheRequestsCharset) {
  Site site([](const HttpRequestSeen&) { return httpResponse(200, "ok"); });
  Relay relay;
  // The body is UTF-8 JSON text. The Content-Type's charset has it sent as ISO-8859-9, which gives
  // the four bytes checked below.
  const Outcome outcome = relay.request({{"method", "PUT"},
                                         {"url", site.url("/a?b=1")},
                                         {"headers", {{"Content-Type", "text/plain; charset=ISO-8859-9"}, {"X-Kuvel", "1"}}},
                                         {"body", "ğüşİ"}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const auto seen = site.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].target, "/a?b=1");
  // Headers in HttpRequestSeen are looked up by lower-case name.
  EXPECT_EQ(seen[0].headers.at("x-kuvel"), "1");
  EXPECT_EQ(seen[0].body, "\xF0\xFC\xFE\xDD");
}

TEST(Relay, ResponseBodiesAreReadInTheirCharsetOrBecomeEmpty) {
  struct Case {
    const char* contentType;
    std::string bytes;
    const char* text;
  };
  // A charset, quoted or not, names the decoding. With none, UTF-8 is used, as the JSON case
  // shows. Bytes that do not decode in that charset, a truncated sequence, and an unknown charset
  // all give an empty body rather than an error.
  const Case cases[] = {
      {"text/plain; charset=windows-1254", "\xF0\xFC\xFE\xDD", "ğüşİ"},
      {"text/plain; charset=\"UTF-8\"", "ğ", "ğ"},
      {"application/json", "{\"a\":\"ç\"}", "{\"a\":\"ç\"}"},
      {"text/plain", "\xFF\xFE", ""},
      {"text/plain; charset=utf-8", "\xC3", ""},
      {"text/plain; charset=no-such-charset", "abc", ""},
  };
  Relay relay;
  for (const auto& c : cases) {
    // The lambda refers to c, which outlives the Site built in the same iteration.
    Site site([&](const HttpRequestSeen&) { return httpResponse(200, c.bytes, std::string("Content-Type: ") + c.contentType + "\r\n"); });
    const Outcome outcome = relay.get(site.url());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(bodyOf(outcome), c.text) << c.contentType;
  }
}

TEST(Relay, ABodyOverTenMegabytesBecomesEmpty) {
  Relay relay;
  // 10485760 is 10 × 1024 × 1024. A body of exactly that size is kept, and one byte more empties
  // it, while the status still comes through.
  for (std::size_t size : {std::size_t{10485760}, std::size_t{10485761}}) {
    Site site([size](const HttpRequestSeen&) { return httpResponse(200, std::string(size, 'a')); });
    const Outcome outcome = relay.get(site.url());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value.at("status").as_int64(), 200);
    EXPECT_EQ(bodyOf(outcome).size(), size == 10485760 ? size : 0u);
  }
}

TEST(Relay, ACutOffBodyBecomesEmpty) {
  // Promises 100 bytes but sends 9, so the body ends early. The outcome still succeeds, with
  // status 200 and an empty body.
  LoopbackServer server([](int fd) {
    readHttpRequest(fd);
    writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part");
  });
  Relay relay;
  const Outcome outcome = relay.get(server.url());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(json::serialize(outcome.value), R"({"status":200,"body":""})");
}

TEST(Relay, FollowsAtMostFiveRedirects) {
  // /N redirects to /N-1; /0 answers.
  Site site([](const HttpRequestSeen& r) {
    // The target is "/N", so the number starts after the slash.
    const int n = std::stoi(r.target.substr(1));
    return n == 0 ? httpResponse(200, "son") : httpResponse(302, "", "Location: /" + std::to_string(n - 1) + "\r\n");
  });
  Relay relay;
  // /5 takes five redirects to reach /0 and is answered. /6 needs a sixth and fails.
  const Outcome five = relay.get(site.url("/5"));
  ASSERT_TRUE(five.ok) << five.error;
  EXPECT_EQ(bodyOf(five), "son");
  const Outcome six = relay.get(site.url("/6"));
  EXPECT_FALSE(six.ok);
  EXPECT_NE(six.error.find("too many redirects"), std::string::npos) << six.error;
}

TEST(Relay, RedirectsKeepOrDropTheBodyAsTheirStatusSays) {
  Site site([](const HttpRequestSeen& r) {
    // 303 turns the POST into a GET without a body, while 307 repeats the POST with its body, as
    // the echoed "method:body" shows.
    if (r.target == "/303") return httpResponse(303, "", "Location: /end\r\n");
    if (r.target == "/307") return httpResponse(307, "", "Location: /end\r\n");
    return httpResponse(200, r.method + ":" + r.body);
  });
  Relay relay;
  EXPECT_EQ(bodyOf(relay.request({{"method", "POST"}, {"url", site.url("/303")}, {"body", "x"}})), "GET:");
  EXPECT_EQ(bodyOf(relay.request({{"method", "POST"}, {"url", site.url("/307")}, {"body", "x"}})), "POST:x");
}

TEST(Relay, CredentialsDoNotFollowARedirectToAnotherSite) {
  // The two Sites listen on different loopback ports, so the redirect crosses to another origin.
  // The header is dropped there, but it was sent to the first site.
  Site other([](const HttpRequestSeen& r) { return httpResponse(200, r.headers.count("authorization") ? "leaked" : "clean"); });
  Site first([&](const HttpRequestSeen&) { return httpResponse(302, "", "Location: " + other.url() + "\r\n"); });
  Relay relay;
  const Outcome outcome = relay.request({{"method", "GET"}, {"url", first.url()}, {"headers", {{"Authorization", "Bearer s"}}}});
  EXPECT_EQ(bodyOf(outcome), "clean");
  EXPECT_EQ(first.seen().at(0).headers.at("authorization"), "Bearer s");
}

TEST(Relay, AServerThatNeverAnswersTimesOut) {
  // Reads the request until the client gives up and never writes, so only the relay's timeout ends
  // the request.
  LoopbackServer silent([](int fd) { readToEnd(fd); });
  Relay relay;
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = relay.request({{"method", "GET"}, {"url", silent.url()}, {"timeout_ms", 400}});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("timed out after 400 ms"), std::string::npos) << outcome.error;
  // The bounds check that the timeout is honoured: not cut short, and not far overrun.
  EXPECT_GE(elapsed, std::chrono::milliseconds(400));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

TEST(Relay, RequestsThatWouldWriteTheirOwnHeadersAreRefused) {
  Site site([](const HttpRequestSeen&) { return httpResponse(200, "ok"); });
  Relay relay;
  // A CR LF in a header value or in the method would let the caller add headers of its own. Both
  // are refused before any connection is made, as the empty seen() confirms.
  EXPECT_FALSE(relay.request({{"method", "GET"}, {"url", site.url()}, {"headers", {{"X-A", "1\r\nX-B: 2"}}}}).ok);
  EXPECT_FALSE(relay.request({{"method", "GET / HTTP/1.1\r\nX-B: 2\r\n"}, {"url", site.url()}}).ok);
  EXPECT_TRUE(site.seen().empty());
}

TEST(Relay, AMistypedRequestFieldIsNamed) {
  Relay relay;
  // A negative timeout_ms counts as the wrong type, and an absent method gets the same wording.
  // Each message names the field.
  EXPECT_EQ(relay.request({{"method", "GET"}, {"url", "http://127.0.0.1/"}, {"timeout_ms", -1}}).error,
            "invalid args `request` for command `http_request`: `timeout_ms` missing or of the wrong type");
  EXPECT_EQ(relay.request({{"url", "http://127.0.0.1/"}}).error, "invalid args `request` for command `http_request`: `method` missing or of the wrong type");
}

TEST(RelayPolicy, HostctlRefusesPlainHttpToAPublicAddress) {
  // A policy refusal comes out of the program as exit status 1, with the message and a newline on
  // its output.
  const auto result = kuvel::test::runProgram({KUVEL_HOSTCTL, "http_request", R"({"request":{"method":"GET","url":"http://8.8.8.8/"}})"}, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "şifresiz http yalnız mağaza ağında kullanılabilir\n");
}

// openssl s_server with a certificate for localhost: trusted only when SSL_CERT_FILE names it.
TEST(Relay, HttpsChecksTheServersCertificate) {
  kuvel::test::TempFolder folder;
  const std::string key = (folder / "key.pem").string(), cert = (folder / "cert.pem").string();
  // A one-day self-signed P-256 certificate whose subjectAltName is localhost, matching the host
  // name in the URL below. -nodes leaves the key unencrypted, so s_server needs no password.
  ASSERT_EQ(kuvel::test::runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-keyout", key, "-out",
                                     cert, "-days", "1", "-nodes", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"},
                                    true)
                .status,
            0);
  std::uint16_t port = 0;
  { // a free port: the kernel's choice, given back at once
    LoopbackServer probe([](int) {});
    port = probe.port();
  }
  // -www answers each request with a status page, giving an HTTP 200.
  std::vector<std::string> command{"openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key", key};
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t server = 0;
  // environ is passed so the server gets this process's environment.
  ASSERT_EQ(::posix_spawnp(&server, "openssl", nullptr, nullptr, argv.data(), environ), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls with connect every 20 ms until s_server accepts, for at most 10 s. If it never comes up,
  // the requests below fail.
  for (bool up = false; !up && std::chrono::steady_clock::now() < deadline;) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  Relay relay;
  const std::string url = "https://localhost:" + std::to_string(port) + "/";
  // With no SSL_CERT_FILE, the default trust store does not include this self-signed certificate.
  const Outcome untrusted = relay.get(url);
  EXPECT_FALSE(untrusted.ok);
  EXPECT_NE(untrusted.error.find("certificate verify failed"), std::string::npos) << untrusted.error;
  ::setenv("SSL_CERT_FILE", cert.c_str(), 1);
  // SSL_CERT_FILE, set just before and removed just after, makes OpenSSL's default verification
  // trust this certificate for this one request.
  const Outcome trusted = relay.get(url);
  ::unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(trusted.ok) << trusted.error;
  EXPECT_EQ(trusted.value.at("status").as_int64(), 200);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
}
