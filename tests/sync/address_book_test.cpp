// The hub address book against small role servers on loopback.
#include "sync/address_book.h"

#include "base/http_server.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

using namespace kuvel;
using namespace kuvel::sync;

namespace {

// A hub that answers /v1/role as told and remembers what it was asked.
struct RoleServer {
  // status and body are read on every request, so a test can change them between probes.
  int status = 200;
  std::string body = R"({"role":"ACTIVE","standbyUrls":[]})";
  std::vector<std::string> asked;
  // asked holds each request target and signatures holds the x-signature header sent with it, in
  // the order the requests arrived.
  std::vector<std::string> signatures;
  HttpServer server;
  std::string url;

  explicit RoleServer(boost::asio::io_context& io)
      : server(io, [this](ServerRequest request, HttpServer::Respond respond) {
          asked.push_back(request.target);
          signatures.push_back(request.header("x-signature"));
          respond({status, "application/json", body});
        }) {
    // Port 0 asks for a free port; listen returns the one bound, and the URL carries no trailing
    // slash.
    url = "http://127.0.0.1:" + std::to_string(server.listen("127.0.0.1", 0));
  }
};

struct Book {
  boost::asio::io_context io;
  test::MapHost host;
  KeyValueStore store{host};
  SimulatedTime time;
  HttpClient http{io};

  // Runs the io_context until the probe reports done, or until five seconds pass with nothing to
  // run. It then settles the host so the store's writes reach its disk map.
  void probe(HubAddressBook& book) {
    bool done = false;
    book.probe([&] { done = true; });
    while (!done && io.run_one_for(std::chrono::seconds(5))) {
    }
    host.settle();
  }
};

} // namespace

// A 404 from /v1/role leaves the primary in use with no switch. The trailing slash given to the
// constructor is missing from current().
TEST(HubAddressBook, APrimaryWithoutTheRoleRouteCountsAsActive) {
  Book b;
  RoleServer primary(b.io);
  primary.status = 404;
  HubAddressBook book(b.http, b.time, b.store, primary.url + "/");
  std::vector<std::string> switches;
  book.onSwitch([&](const std::string& url) { switches.push_back(url); });
  b.probe(book);
  EXPECT_EQ(book.current(), primary.url);
  EXPECT_FALSE(book.onStandby());
  EXPECT_TRUE(switches.empty());
}

TEST(HubAddressBook, MovesToTheStandbyThatAnswersActiveAndRemembersIt) {
  Book b;
  RoleServer primary(b.io);
  RoleServer standby(b.io);
  standby.status = 404; // a standby that does not know the question is no answer
  primary.body = R"({"role":"ACTIVE","standbyUrls":[")" + standby.url + R"(/","ftp://elsewhere","http://127.0.0.1:1"]})";
  HubAddressBook book(b.http, b.time, b.store, primary.url);
  book.setSigner([](const std::string& path) { return std::vector<std::pair<std::string, std::string>>{{"x-signature", "signed " + path}}; });
  b.probe(book);
  EXPECT_EQ(book.learned(), (std::vector<std::string>{standby.url, "http://127.0.0.1:1"}));

  primary.body = R"({"role":"STANDBY","standbyUrls":[]})";
  std::vector<std::string> switches;
  book.onSwitch([&](const std::string& url) { switches.push_back(url); });
  // The primary now says STANDBY, so the standby is asked with lost=1 and a signature, and its 404
  // counts as no answer.
  b.probe(book);
  EXPECT_EQ(book.current(), primary.url) << "nobody answered as active: stay";
  EXPECT_EQ(standby.asked, std::vector<std::string>{"/v1/role?lost=1"});
  EXPECT_EQ(standby.signatures, std::vector<std::string>{"signed /v1/role?lost=1"});

  // With the standby back at 200 and the default ACTIVE body, the book switches and onSwitch fires
  // once.
  standby.status = 200;
  b.probe(book);
  EXPECT_EQ(book.current(), standby.url);
  EXPECT_TRUE(book.onStandby());
  EXPECT_EQ(switches, std::vector<std::string>{standby.url});

  // A new book on the same store starts from the standby it remembered, not from the primary it
  // was given.
  HubAddressBook restarted(b.http, b.time, b.store, primary.url);
  EXPECT_EQ(restarted.current(), standby.url) << "the address in use survives a restart";
}

TEST(HubAddressBook, ProbesEveryFiveSecondsOnceStarted) {
  Book b;
  RoleServer primary(b.io);
  HubAddressBook book(b.http, b.time, b.store, primary.url);
  book.start();
  while (primary.asked.empty() && b.io.run_one_for(std::chrono::seconds(5))) {
  }
  // The first probe runs at once. The loop waits until a timer is pending, because advancing
  // simulated time before that would have nothing to fire.
  while (b.time.pendingTimers() == 0 && b.io.run_one_for(std::chrono::seconds(5))) {
  }
  b.time.advance(std::chrono::milliseconds(5000));
  while (primary.asked.size() < 2 && b.io.run_one_for(std::chrono::seconds(5))) {
  }
  // Exactly one more request after 5000 ms: two in all.
  EXPECT_EQ(primary.asked.size(), 2u);
  book.stop();
}
