// The development hub over real HTTP and WebSocket on loopback: activation, signed uploads in store
// order with sequence checks, the feed and the live stream.
#include "support/devhub_fixture.h"

#include <gtest/gtest.h>


using namespace kuvel;
using kuvel::test::Device;
using kuvel::test::Hub;
using namespace std::chrono_literals;
namespace json = boost::json;


// Activation spends a one-use code issued for the POS type. Sending the same body again fails with
// CODE_USED, and a code the server never issued fails with CODE_UNKNOWN and HTTP 404.
TEST(DevHub, ActivationCodesWorkOnceAndUnknownOnesAreRefused) {
  Hub hub;
  const auto code = hub.server.issueCodes("POS").front();
  // The body carries a freshly generated Ed25519 public key in base64url; this test never signs
  // anything, so the private half is dropped.
  const std::string request = R"({"code":")" + code + R"(","name":"Kasa","platform":"LINUX","publicKey":")" + base64UrlEncode(generateEd25519().publicRaw) + R"(","expect":"DEVICE"})";
  int status = 0;
  const auto paired = hub.call("POST", "/v1/devices/activate", request, {}, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(paired.at("deviceType"), "POS");
  // The first POS paired in a fresh Hub is given the order number range 100 to 199.
  EXPECT_EQ(paired.at("orderNumberRange"), json::parse(R"({"start":100,"end":199})"));
  EXPECT_EQ(paired.at("qrKey").as_string().size(), 64u);
  // Only the error field is checked for the reused code; the status check below applies to the
  // unknown code.
  EXPECT_EQ(hub.call("POST", "/v1/devices/activate", request, {}, &status).at("error"), "CODE_USED");
  EXPECT_EQ(hub.call("POST", "/v1/devices/activate", R"({"code":"NOPE2345"})", {}, &status).at("error"), "CODE_UNKNOWN");
  EXPECT_EQ(status, 404);
}

// storeSeq is one counter for the whole store, while deviceSeq counts per device. The POS takes
// storeSeq 1 and 2, so the kiosk's first event gets 3 even though its own deviceSeq is 1.
TEST(DevHub, PlacesEventsInStoreOrderAndChecksEachDevicesSequence) {
  Hub hub;
  Device pos(hub, "POS");
  Device kiosk(hub, "KIOSK");
  const auto first = pos.closeCheck();
  const auto second = pos.closeCheck();
  auto answer = pos.upload({first, second});
  EXPECT_EQ(answer.at("accepted"), json::parse(R"([{"deviceSeq":1,"storeSeq":1,"duplicate":false},{"deviceSeq":2,"storeSeq":2,"duplicate":false}])"));
  // cloudWatermark is the highest storeSeq placed so far, 2 after this batch.
  EXPECT_EQ(answer.at("cloudWatermark"), 2);
  EXPECT_EQ(kiosk.upload({kiosk.closeCheck()}).at("accepted").at(0).at("storeSeq"), 3);

  // Resending deviceSeq 2 returns the storeSeq it already holds, with duplicate set, instead of
  // placing it again.
  answer = pos.upload({second});
  EXPECT_EQ(answer.at("accepted"), json::parse(R"([{"deviceSeq":2,"storeSeq":2,"duplicate":true}])")) << "a second copy is no new event";

  // The factory takes number 3 locally, but it never reaches the hub.
  pos.closeCheck(); // number 3, never sent
  // Event 4 arrives while the hub still expects 3, so it is refused as SEQ_GAP.
  answer = pos.upload({pos.closeCheck()});
  EXPECT_EQ(answer.at("rejected"), json::parse(R"([{"deviceSeq":4,"code":"SEQ_GAP","message":"expected device_seq 3"}])"));
  // A second factory for the same device produces a different event under deviceSeq 2, a number
  // already taken. Because that number is below the expected 3, it is refused as SEQ_CONFLICT
  // rather than counted as a duplicate.
  events::EventFactory stale({"tenant-demo", "store-1", pos.id}, 1, pos.time);
  answer = pos.upload({stale.create("check-1", "CHECK_CLOSED", {})});
  EXPECT_EQ(answer.at("rejected"), json::parse(R"([{"deviceSeq":2,"code":"SEQ_CONFLICT","message":"expected device_seq 3"}])"));

  // The payload fails validation, and the message names the field path.
  answer = pos.upload({pos.factory->create("check-1", "TABLE_NOTE_SET", {{"note", 5}})});
  EXPECT_EQ(answer.at("rejected").at(0).at("code"), "INVALID_EVENT");
  EXPECT_EQ(answer.at("rejected").at(0).at("message"), "payload.note: must be text");
  // An event made by the kiosk is uploaded through the POS, so its device does not match the
  // uploader.
  answer = pos.upload({kiosk.closeCheck()});
  EXPECT_EQ(answer.at("rejected").at(0).at("code"), "DEVICE_MISMATCH");
}

TEST(DevHub, RefusesUnsignedStaleAndForgedRequests) {
  Hub hub;
  Device pos(hub, "POS");
  int status = 0;
  // A request with no signature headers at all gets 401 and SIGNATURE.
  EXPECT_EQ(hub.call("GET", "/v1/feed", "", {}, &status).at("error"), "SIGNATURE");
  EXPECT_EQ(status, 401);
  // Signed with the device's own registered key but timed ten minutes back, so only the time check
  // can fail.
  const auto old = sync::signRequest(pos.signer, pos.id, "GET", "/v1/feed", "", unixMillis(std::chrono::system_clock::now() - 10min));
  EXPECT_EQ(hub.call("GET", "/v1/feed", "", {{"x-device-id", pos.id}, {"x-timestamp", old.timestamp}, {"x-signature", old.signature}}, &status).at("message"),
            "signature time out of range");
  // Signed now with a newly generated key instead of the one registered at activation, so only the
  // signature check can fail.
  const auto forged = sync::signRequest(*Ed25519Signer::fromPkcs8(generateEd25519().privatePkcs8), pos.id, "GET", "/v1/feed", "", unixMillis(std::chrono::system_clock::now()));
  EXPECT_EQ(hub.call("GET", "/v1/feed", "", {{"x-device-id", pos.id}, {"x-timestamp", forged.timestamp}, {"x-signature", forged.signature}}, &status).at("message"),
            "signature invalid");
  // A correctly signed request passes, which shows the two refusals above came from the one
  // changed part.
  pos.signedCall("GET", "/v1/feed", "", &status);
  EXPECT_EQ(status, 200);
}

TEST(DevHub, FeedAndStreamServeTheStoreOrderWithTheEventsExactText) {
  Hub hub;
  Device pos(hub, "POS");
  const auto first = pos.closeCheck();
  pos.upload({first});
  const auto feed = pos.signedCall("GET", "/v1/feed?after=0&limit=500");
  ASSERT_EQ(feed.at("events").as_array().size(), 1u);
  EXPECT_EQ(feed.at("events").at(0).at("event").at("storeSeq"), 1);
  // The feed returns the hlc string exactly as the device made it.
  EXPECT_EQ(feed.at("events").at(0).at("event").at("hlc").as_string(), first.envelope().hlc);

  std::vector<json::value> streamed;
  // The stream's credentials travel in the path that signedPath builds, including the query,
  // rather than in headers as call sends them.
  const std::string path = sync::signedPath(pos.signer, pos.id, "/v1/stream?after=0", unixMillis(std::chrono::system_clock::now()));
  // The port is the text after the last colon of hub.base. The open handler uploads a new event,
  // so it reaches the stream only after the backlog of one; the close handler is left empty.
  auto socket = hub.client.connect("ws://127.0.0.1:" + hub.base.substr(hub.base.rfind(':') + 1) + path,
                                   {[&] { pos.upload({pos.closeCheck()}); }, [&](std::string text) { streamed.push_back(json::parse(text)); }, {}});
  // run_one_for returns 0 when no handler ran within 5 s, which ends the wait if the stream
  // stalls.
  while (streamed.size() < 2 && hub.io.run_one_for(5s)) {
  }
  ASSERT_EQ(streamed.size(), 2u) << "the backlog, then the new event";
  EXPECT_EQ(streamed[0].at("storeSeq"), 1);
  EXPECT_EQ(streamed[1].at("storeSeq"), 2);
  EXPECT_EQ(streamed[1].at("event").at("deviceSeq"), 2);
  socket->close();

  bool refused = false;
  // The URL has no signature, and only the close handler is set, so refused turns true only when
  // the hub ends the connection.
  hub.client.connect("ws://127.0.0.1:" + hub.base.substr(hub.base.rfind(':') + 1) + "/v1/stream?after=0", {{}, {}, [&] { refused = true; }});
  while (!refused && hub.io.run_one_for(5s)) {
  }
  EXPECT_TRUE(refused) << "an unsigned stream is refused";
}

TEST(DevHub, TheUpdateRouteDescribesThePublishedReleaseOrAnswersNoUpdate) {
  Hub hub;
  int status = 0;
  // Before any release is stored, the update route answers 204.
  hub.call("GET", "/v1/device-app/update/linux/x86_64/0.2.0", "", {}, &status);
  EXPECT_EQ(status, 204);
  const std::string release = R"({"version":"0.3.0","notes":"Yeni fiş tasarımı","pub_date":"2026-12-13T00:00:00Z","platforms":{}})";
  hub.store.setRelease(release);
  // Once setRelease has been called, the route returns the stored JSON unchanged.
  EXPECT_EQ(hub.call("GET", "/v1/device-app/update/linux/x86_64/0.2.0", "", {}, &status), json::parse(release));
  EXPECT_EQ(status, 200);
}
