// What every session shares: events reach the outbox only once accepted, refused ones give their
// number back, local order numbers wrap inside their range, and each round sends only new lines.
#include "check_story.h"

#include "base/clock.h"
#include "domain/check_emitter.h"
#include "domain/kitchen_routing.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::domain;
using namespace kuvel::domain::testing;
namespace json = boost::json;

namespace {

// Wires a CheckEmitter to an event factory running on simulated time. The sink collects every
// event handed on in sent, and check holds the latest check returned. The factory starts from 41,
// so the first accepted event carries deviceSeq 42.
struct Session {
  SimulatedTime time;
  events::EventFactory factory{{"t1", "s1", "pos-1"}, 41, time};
  std::vector<events::Event> sent;
  CheckEmitter emitter{factory, [this](const events::Event& e) { sent.push_back(e); }};
  std::optional<Check> check;

  // Passes null until the first check exists, always for check "c1" and user "u1". If emit throws,
  // neither check nor sent changes.
  void emit(const std::string& type, const std::string& payload) {
    check = emitter.emit(check ? &*check : nullptr, "c1", type, json::parse(payload).as_object(), "u1").check;
  }
};

// The refused LINE_VOIDED throws DomainError and is not sent. The next accepted event reuses its
// number, so the sequence reads 42, 43 with no gap.
TEST(CheckEmitter, HandsOnOnlyAcceptedEventsAndRefusedOnesGiveTheirNumberBack) {
  Session s;
  s.emit("CHECK_OPENED", openPayload());
  EXPECT_THROW(s.emit("LINE_VOIDED", R"({"lineId":"nowhere","reasonCode":"WRONG"})"), DomainError);
  s.emit("LINES_ADDED", R"({"lines":[)" + lineJson("l1", 500) + "]}");

  ASSERT_EQ(s.sent.size(), 2u);
  EXPECT_EQ(s.sent[0].envelope().deviceSeq, 42);
  EXPECT_EQ(s.sent[1].envelope().deviceSeq, 43) << "the refused event's number is used again";
  EXPECT_EQ(s.sent[1].envelope().userId, "u1");
  EXPECT_EQ(s.check->totals.totalMinor, 500);
  EXPECT_EQ(s.emitter.lastDeviceSeq(), 43);
}

// The event names c2 while the check passed in is c1, so the emitter throws and only the opening
// event is ever sent.
TEST(CheckEmitter, AnEventForAnotherCheckIsAppliedToNothing) {
  Session s;
  s.emit("CHECK_OPENED", openPayload());
  const Check first = *s.check;
  EXPECT_THROW(s.emitter.emit(&first, "c2", "LINES_ADDED", json::parse(R"({"lines":[)" + lineJson("l1", 500) + "]}").as_object()),
               DomainError);
  EXPECT_EQ(s.sent.size(), 1u);
}

// With no last number, numbering starts at the low end. Inside the range it steps by one, at 919
// it wraps to 900, and a last number outside the range (899 or 950) restarts at 900. A range whose
// low end is above its high end throws.
TEST(NextLocalNumber, RunsThroughTheRangeAndBeginsAgain) {
  const NumberRange range{900, 919};
  const struct {
    std::optional<std::int64_t> last;
    std::int64_t expected;
  } cases[] = {{std::nullopt, 900}, {900, 901}, {918, 919}, {919, 900}, {899, 900}, {950, 900}};
  for (const auto& c : cases) EXPECT_EQ(nextLocalNumber(c.last, range), c.expected) << c.last.value_or(-1);
  EXPECT_THROW(nextLocalNumber(5, NumberRange{10, 9}), DomainError);
}

// The first round takes both active lines as round 1. makeId is called first for the round (r1)
// and then for the single ticket (r2). Once ROUND_SENT is applied there is nothing new, so
// nextRound returns nothing. Later l3 is added and voided and l4 is added, so round 2 holds only
// l4.
TEST(NextRound, SendsOnlyActiveLinesNotSentBeforeNumberedAfterEarlierRounds) {
  Story story;
  story.open();
  story.addLines(lineJson("l1", 500) + "," + lineJson("l2", 300));
  int ids = 0;
  const auto makeId = [&] { return "r" + std::to_string(++ids); };
  auto round = nextRound(story.check(), {}, std::string("MUTFAK"), makeId);
  ASSERT_TRUE(round);
  EXPECT_EQ(json::value(*round), json::parse(R"({"roundId":"r1","roundNo":1,"lineIds":["l1","l2"],
      "tickets":[{"ticketId":"r2","stationId":"MUTFAK","lineIds":["l1","l2"]}]})"));
  story.apply("ROUND_SENT", json::serialize(*round));
  EXPECT_FALSE(nextRound(story.check(), {}, std::string("MUTFAK"), makeId));

  story.addLines(lineJson("l3", 100));
  story.apply("LINE_VOIDED", R"({"lineId":"l3","reasonCode":"WRONG"})");
  story.addLines(lineJson("l4", 100));
  round = nextRound(story.check(), {}, std::string("MUTFAK"), makeId);
  ASSERT_TRUE(round);
  EXPECT_EQ((*round)["roundNo"], 2);
  EXPECT_EQ((*round)["lineIds"], json::parse(R"(["l4"])"));
}

} // namespace
