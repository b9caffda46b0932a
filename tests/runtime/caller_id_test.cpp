/*
 * Tests CallerIdPoller, which reads calls from a caller-ID service, posts them to the hub in
 * chunks and reports fresh calls it reads back from the hub. The Fixture wires it to a fake
 * service and a fake hub that answer synchronously, so start() runs a whole first pass at once and
 * each advance by kCallerIdInterval runs another. The service cursor is persisted through
 * KeyValueStore under callerid:bridge. The store must be loaded before start, and host.settle() is
 * needed before its writes show on disk.
 */
#include "runtime/caller_id.h"

#include "base/instant.h"
#include "recording_host.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <set>

using namespace kuvel;
using namespace kuvel::runtime;
namespace json = boost::json;

namespace {

// A caller-ID service and a hub that answer at once from what the test put in them.
struct Fixture {
  SimulatedTime time;
  test::RecordingHost host;
  KeyValueStore store{host};
  std::vector<std::string> serviceAsked; // paths with their query
  json::value serviceAnswer = json::parse(R"({"lastSeq":0,"calls":[]})");
  std::vector<json::object> posted;
  std::size_t refuseFromPost = SIZE_MAX; // posts from this one on fail (the hub is busy)
  std::set<std::string> refusedPhones;   // a post holding one of these is refused as bad (400)
  std::vector<std::string> hubAsked;
  json::array hubCalls;
  // Each pass's batch of reported hub calls, as handed to the callback.
  std::vector<json::array> reported;
  std::unique_ptr<CallerIdPoller> poller;

  // Loads the given disk contents into the store before any poller exists, so start sees the
  // stored cursors.
  explicit Fixture(std::map<std::string, std::string> disk = {}) {
    host.disk = std::move(disk);
    store.load([] {});
    host.settle();
  }

  void start() {
    poller = std::make_unique<CallerIdPoller>(CallerIdPoller::Parts{
        time, time, store,
        [this](ClientRequest request, fiscal::HttpDone done) {
          // Every service request must carry the device's bearer token as its first header.
          EXPECT_EQ(request.headers.at(0), (std::pair<std::string, std::string>{"authorization", "Bearer cid-token"}));
          // Keeps only the path and query by cutting off the service base URL.
          serviceAsked.push_back(request.url.substr(std::string("http://cid.local").size()));
          done(ClientResponse{200, json::serialize(serviceAnswer)}, "");
        },
        [this](const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
          // POSTs store calls; a 400 for a refused phone takes precedence over the busy check.
          if (method == "POST") {
            posted.push_back(json::parse(body).as_object());
            for (const auto& call : posted.back().at("calls").as_array()) {
              if (refusedPhones.contains(std::string(call.at("phone").as_string()))) return done(HubAnswer{400, json::object{}});
            }
            // With refuseFromPost at 2, the first two posts get 200, and the third, once
            // posted.size() reaches 3, gets 503.
            return done(HubAnswer{posted.size() > refuseFromPost ? 503 : 200, json::object{}});
          }
          hubAsked.push_back(path);
          json::array fresh;
          // The GET path ends in after=N, and only hub calls with seq above N are returned.
          const auto after = std::stoll(path.substr(path.find('=') + 1));
          for (const auto& call : hubCalls) {
            if (call.at("seq").as_int64() > after) fresh.push_back(call);
          }
          done(HubAnswer{200, json::object{{"calls", fresh}}});
        },
        CallerIdDevice{"http://cid.local", "cid-token"}, [this](const json::array& calls) { reported.push_back(calls); }});
    poller->start();
  }

  json::object serviceCall(std::int64_t seq) {
    // Uses the service's own field names; the phone is 0532 followed by the seq, so seq 1 gives
    // 05321.
    return {{"Seq", seq}, {"PhoneNumber", "0532" + std::to_string(seq)}, {"Line", 1}, {"ReceivedAt", formatInstant(time.now())}};
  }
  void hubCall(std::int64_t seq, Millis ago) {
    // A hub call whose received time lies ago before the simulated now.
    hubCalls.push_back(json::object{{"seq", seq}, {"phone", "05321112233"}, {"line", nullptr}, {"receivedAt", formatInstant(time.now() - ago)}});
  }
};

} // namespace

TEST(CallerId, AServiceThatStartedAgainResetsTheCursorWithoutPosting) {
  // The stored cursor 10 is above the service's lastSeq 3, which the poller takes as a restarted
  // service: the cursor drops to 0 and the listed call is not posted.
  Fixture f(std::map<std::string, std::string>{{"callerid:bridge", "10"}});
  f.serviceAnswer = json::parse(R"({"lastSeq":3,"calls":[{"Seq":3,"PhoneNumber":"0532","ReceivedAt":"2023-11-14T22:13:20+03:00"}]})");
  f.start();
  EXPECT_EQ(f.serviceAsked.at(0), "/calls?after=10");
  EXPECT_TRUE(f.posted.empty());
  EXPECT_EQ(f.poller->bridgeCursor(), 0);
  f.host.settle();
  // The reset cursor reaches disk only after the host settles.
  EXPECT_EQ(f.host.disk.at("callerid:bridge"), "0");
  f.time.advance(kCallerIdInterval);
  EXPECT_EQ(f.serviceAsked.at(1), "/calls?after=0");
}

TEST(CallerId, TheFirstPassLeavesOutOldCallsAndLaterPassesReportEveryNewOne) {
  Fixture f;
  // One call is three minutes old and one thirty seconds old; the first pass reports only the
  // recent one, but the cursor moves past both.
  f.hubCall(1, std::chrono::minutes(3));
  f.hubCall(2, std::chrono::seconds(30));
  f.start();
  ASSERT_EQ(f.reported.size(), 1u);
  EXPECT_EQ(f.reported[0].size(), 1u);
  EXPECT_EQ(f.reported[0][0].at("seq"), json::value(2));
  EXPECT_EQ(f.poller->hubCursor(), 2);

  // Later passes report any call above the cursor, however old.
  f.hubCall(3, std::chrono::minutes(3));
  f.time.advance(kCallerIdInterval);
  ASSERT_EQ(f.reported.size(), 2u);
  EXPECT_EQ(f.reported[1][0].at("seq"), json::value(3)) << "after the first pass an old call is still news";
  EXPECT_EQ(f.hubAsked.back(), "/v1/calls?after=2");
}

TEST(CallerId, ABacklogGoesToTheHubInChunksOfFiftyAndTheCursorFollowsEachStoredChunk) {
  Fixture f;
  json::array calls;
  // 120 calls make chunks of 50, 50 and 20; the third post is refused as busy.
  for (std::int64_t seq = 1; seq <= 120; ++seq) calls.push_back(f.serviceCall(seq));
  f.serviceAnswer = json::object{{"lastSeq", 120}, {"calls", calls}};
  f.refuseFromPost = 2; // the third post fails
  f.start();
  ASSERT_EQ(f.posted.size(), 3u);
  EXPECT_EQ(f.posted[0].at("calls").as_array().size(), 50u);
  EXPECT_EQ(f.posted[0].at("source"), json::value("cid"));
  // Posted calls get lowercase fields with the line as a string, and the batch is tagged with
  // source cid.
  EXPECT_EQ(f.posted[0].at("calls").as_array()[0], json::parse(R"({"phone":"05321","line":"1","receivedAt":")" +
                                                                    formatInstant(f.time.now()) + "\"}"));
  EXPECT_EQ(f.posted[2].at("calls").as_array().size(), 20u);
  EXPECT_EQ(f.poller->bridgeCursor(), 100) << "the refused chunk is sent again next time";

  json::array rest;
  for (std::int64_t seq = 101; seq <= 120; ++seq) rest.push_back(f.serviceCall(seq));
  f.serviceAnswer = json::object{{"lastSeq", 120}, {"calls", rest}};
  f.refuseFromPost = SIZE_MAX;
  // The next pass asks the service for calls after 100, and the last 20 calls go through.
  f.time.advance(kCallerIdInterval);
  EXPECT_EQ(f.serviceAsked.back(), "/calls?after=100");
  EXPECT_EQ(f.poller->bridgeCursor(), 120);
  f.host.settle();
  EXPECT_EQ(f.host.disk.at("callerid:bridge"), "120");
}

// Calls the hub cannot take do not hold up the ones after them: a withheld or garbled number is
// left out, an odd line is mended or left out, and a call the hub refuses anyway is dropped alone.
TEST(CallerId, CallsTheHubCannotTakeAreLeftOutAndTheRestGoOn) {
  Fixture f;
  const std::string at = formatInstant(f.time.now());
  // Builds a service call, leaving out the phone or the line when given null.
  auto call = [&](std::int64_t seq, json::value phone, json::value line) {
    json::object c{{"Seq", seq}, {"ReceivedAt", at}};
    if (!phone.is_null()) c["PhoneNumber"] = phone;
    if (!line.is_null()) c["Line"] = line;
    return c;
  };
  f.serviceAnswer = json::object{{"lastSeq", 8},
                                 {"calls", json::array{call(1, nullptr, 1),                        // withheld
                                                       call(2, "", 1),                             // empty
                                                       call(3, "05", 1),                           // too short
                                                       call(4, " 05321112233 ", 2),               // line as a number
                                                       call(5, "05321112234", "Hat 1 (ön kasa)"), // line too long
                                                       call(6, "05320000000", nullptr),            // the hub refuses it
                                                       call(7, "05321112235", "3"),
                                                       call(8, "0532111223456789012345", "3")}}}; // too long
  // Call 6's phone draws a 400 from the hub.
  f.refusedPhones = {"05320000000"};
  f.start();

  // Only posts without a refused phone count as stored.
  std::vector<json::value> stored; // what posts the hub took held
  for (const auto& post : f.posted) {
    bool refused = false;
    for (const auto& c : post.at("calls").as_array()) refused = refused || f.refusedPhones.contains(std::string(c.at("phone").as_string()));
    if (!refused)
      for (const auto& c : post.at("calls").as_array()) stored.push_back(c);
  }
  // Phones are trimmed of spaces, a numeric line becomes a string and an over-long line becomes
  // null; missing, empty, too short and too long phones are dropped, and call 6 is lost without
  // taking others with it.
  EXPECT_EQ(stored, (std::vector<json::value>{
                        json::object{{"phone", "05321112233"}, {"line", "2"}, {"receivedAt", at}},
                        json::object{{"phone", "05321112234"}, {"line", nullptr}, {"receivedAt", at}},
                        json::object{{"phone", "05321112235"}, {"line", "3"}, {"receivedAt", at}},
                    }));
  EXPECT_EQ(f.poller->bridgeCursor(), 8) << "the cursor moved past every call";
  const auto posts = f.posted.size();
  // An empty service answer with the same lastSeq must cause no posts.
  f.serviceAnswer = json::parse(R"({"lastSeq":8,"calls":[]})");
  f.time.advance(kCallerIdInterval);
  EXPECT_EQ(f.serviceAsked.back(), "/calls?after=8");
  EXPECT_EQ(f.posted.size(), posts) << "nothing is sent again";
}
