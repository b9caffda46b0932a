/*
 * Tests EventFactory and Event::received. The factory stamps each new event with a device
 * identity, the next device sequence number, a hybrid clock stamp and the time taken from
 * SimulatedTime. Event::received wraps event text that arrives from elsewhere. The factory's
 * numbering starts right after the number it is given and can give back only its latest number.
 */
#include "events/event_factory.h"

#include "base/instant.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

using namespace kuvel;
using namespace kuvel::events;
using namespace std::chrono_literals;

namespace {

DeviceIdentity pos() { return {"tenant-1", "store-1", "pos-1"}; }

} // namespace

TEST(EventFactory, FillsTheEnvelopeInOrderAndContinuesTheSequence) {
  SimulatedTime time(*parseInstant("2026-12-12T12:00:00.250Z"));
  // Starting after 41, the first event takes 42. The stamp's wall part, 1797076800250, is the
  // simulated instant in epoch milliseconds.
  EventFactory factory(pos(), 41, time);
  const Event event = factory.create("check-1", "CHECK_VOIDED", {{"reasonCode", "EMPTY"}});
  const Envelope& e = event.envelope();
  EXPECT_EQ(e.deviceSeq, 42);
  EXPECT_EQ(factory.lastDeviceSeq(), 42);
  EXPECT_EQ(e.hlc, "1797076800250-00000-pos-1");
  EXPECT_EQ(e.id.size(), 36u);
  // The serialized text follows a fixed field order, with storeSeq and userId written as null when
  // unset.
  EXPECT_EQ(event.json(), R"({"id":")" + e.id +
                              R"(","checkId":"check-1","tenantId":"tenant-1","storeId":"store-1","deviceId":"pos-1","deviceSeq":42,"storeSeq":null,)"
                              R"("hlc":"1797076800250-00000-pos-1","occurredAt":"2026-12-12T12:00:00.250Z","userId":null,"schemaVersion":1,)"
                              R"("type":"CHECK_VOIDED","payload":{"reasonCode":"EMPTY"}})");
  // The optional fourth argument sets userId.
  EXPECT_EQ(factory.create("check-1", "CHECK_CLOSED", {}, "user-7").envelope().userId, "user-7");
}

TEST(EventFactory, OnlyTheMostRecentNumberCanBeReleased) {
  SimulatedTime time;
  EventFactory factory(pos(), 0, time);
  const Event first = factory.create("c", "CHECK_CLOSED", {});
  const Event second = factory.create("c", "CHECK_CLOSED", {});
  // Releasing the first event changes nothing because the second is the latest; releasing the
  // second drops the count back to 1.
  factory.release(first);
  EXPECT_EQ(factory.lastDeviceSeq(), 2);
  factory.release(second);
  EXPECT_EQ(factory.lastDeviceSeq(), 1);
  EXPECT_EQ(factory.create("c", "CHECK_CLOSED", {}).envelope().deviceSeq, 2) << "the refused number is used again";
}

TEST(EventFactory, AWallClockSetBackShowsInOccurredAtButNotInTheStamp) {
  SimulatedTime time(*parseInstant("2026-12-12T12:00:00Z"));
  EventFactory factory(pos(), 0, time);
  const Event before = factory.create("c", "CHECK_CLOSED", {});
  SimulatedTime earlier(*parseInstant("2026-12-12T11:00:00Z"));
  time = earlier;
  const Event after = factory.create("c", "CHECK_CLOSED", {});
  EXPECT_EQ(after.envelope().occurredAt, "2026-12-12T11:00:00.000Z");
  // The stamp keeps the later wall time and counts on to 1, so it still sorts after the first
  // event, while occurredAt reports the set-back time.
  EXPECT_EQ(after.envelope().hlc, "1797076800000-00001-pos-1");
  EXPECT_GT(compareStamps(after.envelope().hlc, before.envelope().hlc), 0);
}

TEST(Event, AReceivedEventKeepsItsExactText) {
  const std::string text = R"({ "id":"e1", "checkId":"c1","tenantId":"t","storeId":"s","deviceId":"d","deviceSeq":3,"storeSeq":17,
    "hlc":"h","occurredAt":"2026-12-12T12:00:00Z","userId":null,"schemaVersion":1,"type":"CHECK_CLOSED","payload":{} })";
  const auto event = Event::received(text);
  ASSERT_TRUE(event);
  // The text is kept byte for byte, spaces included, rather than serialized again.
  EXPECT_EQ(event->json(), text);
  EXPECT_EQ(event->envelope().storeSeq, 17);
  EXPECT_EQ(event->envelope().userId, std::nullopt);
  // storeSeq and userId may be absent.
  const auto bare = Event::received(R"({"id":"e1","checkId":"c1","tenantId":"t","storeId":"s","deviceId":"d","deviceSeq":3,"hlc":"h",)"
                                    R"("occurredAt":"2026-12-12T12:00:00Z","schemaVersion":1,"type":"CHECK_CLOSED","payload":{}})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->envelope().storeSeq, std::nullopt);
  // Text missing envelope fields, or text that is not JSON, gives no event.
  EXPECT_FALSE(Event::received(R"({"id":"e1"})"));
  EXPECT_FALSE(Event::received("not json"));
}
