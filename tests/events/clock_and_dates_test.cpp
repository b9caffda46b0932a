/*
 * Tests the hybrid clock stamps that order events, and the mapping of instants to business dates.
 * A stamp is written as wall-clock milliseconds, a counter and a node name joined by dashes.
 * parseStamp reads a stamp back and compareStamps orders stamps by value. HybridClock issues
 * stamps through tick for local events and through receive for stamps from other nodes.
 * businessDate maps an instant to a trading day in a time zone with a given day start.
 */
#include "events/business_date.h"
#include "events/stamp.h"

#include "base/instant.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::events;

TEST(Stamp, FormsAndReadsBackNodesWithDashes) {
  const Stamp stamp{1765540000123, 7, "dev-a-1"};
  // Milliseconds are padded to 13 digits and the counter to 5. The node keeps its own dashes, so
  // parsing splits only at the first two.
  EXPECT_EQ(formatStamp(stamp), "1765540000123-00007-dev-a-1");
  EXPECT_EQ(parseStamp(formatStamp(stamp)), stamp);
  // The counter padding is a minimum width, so a six-digit counter is written in full.
  EXPECT_EQ(formatStamp({5, 123456, "n"}), "0000000000005-123456-n") << "a large counter is never cut";
  EXPECT_EQ(parseStamp("12-x-n"), std::nullopt);
  EXPECT_EQ(parseStamp("nodash"), std::nullopt);
}

TEST(Stamp, OrderFollowsWallTimeThenCounterEvenPastFiveDigits) {
  EXPECT_LT(std::string("1765540000000-00009-d"), std::string("1765540000000-00010-d")) << "fixed widths order as text";
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // The second case shows why the counter is compared as a number: as text, '1' sorts before '9',
  // which would put 100000 first. Node names break ties, and identical stamps compare as 0.
  const Case cases[] = {
      {"1765540000000-00009-d", "1765540000000-00010-d", -1},
      {"1765540000000-99999-d", "1765540000000-100000-d", -1}, // as text this pair would sort the other way
      {"1765540000001-00000-d", "1765540000000-99999-d", 1},
      {"1765540000000-00001-a", "1765540000000-00001-b", -1},
      {"1765540000000-00001-a", "1765540000000-00001-a", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(compareStamps(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(HybridClock, TicksStayIncreasingWhenTheWallStandsStillOrGoesBack) {
  HybridClock clock("pos-1");
  EXPECT_EQ(clock.tick(1000), "0000000001000-00000-pos-1");
  EXPECT_EQ(clock.tick(1000), "0000000001000-00001-pos-1");
  EXPECT_EQ(clock.tick(1000), "0000000001000-00002-pos-1");
  EXPECT_EQ(clock.tick(400), "0000000001000-00003-pos-1") << "set back: keeps the old wall time and counts on";
  // Once the wall clock passes the last stamp's time, the counter restarts at 0.
  EXPECT_EQ(clock.tick(1001), "0000000001001-00000-pos-1");
}

TEST(HybridClock, ReceiveMergesWithAFasterNode) {
  HybridClock clock("pos-1");
  clock.tick(1000);
  // The remote node is ahead of this wall clock: its time and counter win.
  EXPECT_EQ(clock.receive("0000000005000-00004-kiosk-2", 1200), "0000000005000-00005-pos-1");
  // Same wall time on both sides: the larger counter plus one.
  EXPECT_EQ(clock.receive("0000000005000-00009-kiosk-2", 1300), "0000000005000-00010-pos-1");
  // Own time ahead of the remote: own counter plus one.
  EXPECT_EQ(clock.receive("0000000004000-00050-kiosk-2", 1400), "0000000005000-00011-pos-1");
  // The wall clock has passed everyone: counter starts again.
  EXPECT_EQ(clock.receive("0000000004000-00050-kiosk-2", 6000), "0000000006000-00000-pos-1");
  // After receive has set wall time 6000 with counter 0, a tick at the same wall time counts on to
  // 1.
  EXPECT_EQ(clock.tick(6000), "0000000006000-00001-pos-1");
}

TEST(BusinessDate, TheDayChangesAt05InIstanbul) {
  struct Case {
    const char* instant;
    const char* date;
  };
  // Cases with a +03:00 offset are already local time. The Z cases shift by three hours: 01:59Z is
  // 04:59 local and still the previous day, and 21:30Z is past local midnight but before 05:00.
  const Case cases[] = {
      {"2028-03-01T04:59:00+03:00", "2028-02-29"}, // leap year
      {"2028-03-01T05:00:00+03:00", "2028-03-01"},
      {"2027-03-01T04:59:59+03:00", "2027-02-28"},
      {"2027-01-01T01:30:00+03:00", "2026-12-31"},
      {"2026-12-12T01:59:00Z", "2026-12-11"}, // 04:59 local
      {"2026-12-12T02:00:00Z", "2026-12-12"}, // 05:00 local
      {"2026-12-11T21:30:00Z", "2026-12-11"}, // 00:30 local on the 12th
  };
  for (const auto& c : cases) EXPECT_EQ(businessDate(*parseInstant(c.instant)), c.date) << c.instant;
  // A 00:00 day start makes the business date the calendar date. An unknown zone name or an
  // unreadable start time gives no date.
  EXPECT_EQ(businessDate(*parseInstant("2026-12-12T02:00:00Z"), "Europe/Istanbul", "00:00"), "2026-12-12");
  EXPECT_EQ(businessDate(*parseInstant("2026-12-12T02:00:00Z"), "Mars/Olympus"), std::nullopt);
  EXPECT_EQ(businessDate(*parseInstant("2026-12-12T02:00:00Z"), "Europe/Istanbul", "5 am"), std::nullopt);
}
