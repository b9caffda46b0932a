// The floor view, the pick refusals and the service lists of table service.
#include "base/instant.h"
#include "runtime/table_views.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
using domain::Check;

namespace {

// Every check's age is measured back from this fixed instant, so the minutes do not depend on the
// wall clock.
const TimePoint kFloorNow = *parseInstant("2026-03-10T12:00:00.000Z");

// For example, openedBefore(90) gives 11:58:30.000Z, which is 90 s before kFloorNow.
std::string openedBefore(std::int64_t seconds) { return formatInstant(kFloorNow - std::chrono::seconds(seconds)); }

// Two areas: salon holds t1 and t2 with 4 seats and t3 with 6, and garden holds g1 with 2. The
// floor view keeps this order.
const boost::json::value kPlan = boost::json::parse(R"([
  {"id":"salon","name":"Salon","tables":[{"id":"t1","name":"Masa 1","seats":4},{"id":"t2","name":"Masa 2","seats":4},{"id":"t3","name":"Masa 3","seats":6}]},
  {"id":"garden","name":"Bahçe","tables":[{"id":"g1","name":"Bahçe 1","seats":2}]}
])");

// An open check at `table`, opened `age` seconds ago, with one line (sent when `sent`).
Check tableCheck(const std::string& id, std::int64_t number, std::optional<std::string> table, std::int64_t age, bool sent = true) {
  // Every check has a total of 4500 and one line of quantityMilli 2000, which the ready list shows
  // as "2 ×".
  Check check;
  check.id = id;
  check.displayNumber = number;
  check.tableId = std::move(table);
  check.openedAt = openedBefore(age);
  check.totals.totalMinor = 4500;
  domain::CheckLine line;
  line.id = id + "-l1";
  line.name = "Mercimek Çorbası";
  line.quantityMilli = 2000;
  // A sent check puts its line in round r1, opened at the same instant, and is marked SENT. An
  // unsent check has a line with no round and keeps the default fulfillment status.
  if (sent) {
    line.roundId = id + "-r1";
    check.rounds.push_back({id + "-r1", 1, {line.id}, openedBefore(age), std::nullopt, "waiter"});
    check.fulfillmentStatus = FulfillmentStatus::SENT;
  }
  check.lines.push_back(line);
  return check;
}

// Adds a READY ticket for the first round and line. rounds.at(0) throws on an unsent check, so
// this is only called on sent ones.
Check ready(Check check) {
  domain::KitchenTicket ticket;
  ticket.id = check.id + "-t1";
  ticket.roundId = check.rounds.at(0).id;
  ticket.lineIds = {check.lines.at(0).id};
  ticket.status = KitchenTicketStatus::READY;
  check.tickets.push_back(ticket);
  check.fulfillmentStatus = FulfillmentStatus::READY;
  return check;
}

} // namespace

// 89 s gives 1 minute (1.48 rounds down), 29 s gives 0, 30 s gives 1, and 90 s gives 2 (1.5 rounds
// up). -120 s is an opening in the future and is clamped to 0.
TEST(TableViews, MinutesOpenRoundToTheNearestAndNeverGoBelowZero) {
  const struct {
    std::int64_t seconds;
    std::int64_t minutes;
  } cases[] = {{89, 1}, {29, 0}, {30, 1}, {90, 2}, {-120, 0}};
  for (const auto& c : cases) EXPECT_EQ(minutesOpen(openedBefore(c.seconds), kFloorNow), c.minutes) << c.seconds << " s";
}

TEST(TableViews, FloorShowsEachTableFreeOrWithItsOpenCheck) {
  auto own = tableCheck("c1", 941, "t1", 89);
  own.openedByUserId = "waiter-ali";
  own.tableNote = "Doğum günü";
  auto unsent = tableCheck("c2", 942, "g1", 600, false);
  auto closed = tableCheck("c3", 943, "t2", 60);
  closed.status = CheckStatus::CLOSED;
  auto platform = tableCheck("c4", 944, "t3", 60);
  platform.channel = Channel::DELIVERY_PLATFORM;
  // c1 is ready and its own at t1, c2 is unsent at g1 after 600 s, c3 is closed at t2, and c4 is a
  // platform order at t3.
  const std::vector<Check> checks{ready(own), unsent, closed, platform};

  // The signed-in user matches c1's openedByUserId, which is what makes c1 mine.
  const auto areas = floorView(kPlan, checks, kFloorNow, std::string("waiter-ali"));
  ASSERT_EQ(areas.size(), 2u);
  // Only c1 counts as occupied in the salon, because the closed check and the platform order leave
  // t2 and t3 free.
  EXPECT_EQ(areas[0].occupied, 1);
  const auto& busy = areas[0].tables[0];
  EXPECT_EQ(busy.checkId, "c1");
  EXPECT_EQ(busy.minutesOpen, 1);
  EXPECT_EQ(busy.totalMinor, 4500);
  EXPECT_EQ(busy.tableNote, "Doğum günü");
  EXPECT_TRUE(busy.ready && busy.mine && !busy.unsent);
  // A closed check or a platform order does not hold a table.
  for (const auto* free : {&areas[0].tables[1], &areas[0].tables[2]}) EXPECT_FALSE(free->checkId) << free->name;
  EXPECT_EQ(areas[0].tables[2].seats, 6);
  const auto& garden = areas[1].tables[0];
  EXPECT_TRUE(garden.unsent && !garden.ready && !garden.mine);
  // 600 s gives exactly 10 minutes.
  EXPECT_EQ(garden.minutesOpen, 10);
  // Nobody signed in: nothing is anyone's own.
  EXPECT_FALSE(floorView(kPlan, checks, kFloorNow, std::nullopt)[0].tables[0].mine);
}

TEST(TableViews, MovesAndMergesAreRefusedBeforeAnyEvent) {
  const std::vector<Check> checks{tableCheck("c1", 941, "t1", 60), tableCheck("c2", 942, "t2", 60)};
  // A refusal comes back as text, and nullopt means the move may go ahead. t2 is held by c2, t1
  // already has c1, and "nowhere" is not in the plan.
  EXPECT_EQ(moveRefusal(kPlan, checks, "c1", "t2"), "Masa 2 dolu");
  EXPECT_EQ(moveRefusal(kPlan, checks, "c1", "t1"), "Hesap zaten bu masada.");
  EXPECT_EQ(moveRefusal(kPlan, checks, "c1", "nowhere"), "Masa bulunamadı.");
  EXPECT_EQ(moveRefusal(kPlan, checks, "c1", "t3"), std::nullopt);

  // A merge needs an occupied table that holds another check. Free t3 and c1's own t1 are refused,
  // and t2 gives c2 as the target.
  EXPECT_EQ(mergeTarget(kPlan, checks, "c1", "t3").refusal, "Birleştirmek için dolu bir masa seçin");
  EXPECT_EQ(mergeTarget(kPlan, checks, "c1", "t1").refusal, "Bir hesap kendisiyle birleştirilemez.");
  const auto target = mergeTarget(kPlan, checks, "c1", "t2");
  ASSERT_NE(target.check, nullptr);
  EXPECT_EQ(target.check->id, "c2");
}

TEST(TableViews, ReadyListIsNarrowedToTheSignedInWaiterAndStandsOnTables) {
  auto mine = ready(tableCheck("c1", 941, "t1", 300));
  mine.openedByUserId = "waiter-ali";
  auto theirs = ready(tableCheck("c2", 942, "t2", 600)); // sent earlier: first in the list
  theirs.openedByUserId = "waiter-ayse";
  auto stand = ready(tableCheck("c3", 903, std::nullopt, 120));
  stand.tableTent = "7";
  // served has no table, tent 12, and was completed at 11:45Z. Its copy c5 also has the tent
  // marked returned at 11:50, which should keep it off the stands list.
  auto served = tableCheck("c4", 904, std::nullopt, 900);
  served.tableTent = "12";
  served.fulfillmentStatus = FulfillmentStatus::COMPLETED;
  served.completedAt = "2026-03-10T11:45:00.000Z";
  auto returned = served;
  returned.id = "c5";
  returned.tableTentReturnedAt = "2026-03-10T11:50:00.000Z";
  // The voided check has a READY ticket but is expected to stay out of the ready list.
  auto voided = ready(tableCheck("c6", 945, "t3", 60));
  voided.status = CheckStatus::VOIDED;
  const std::vector<Check> checks{mine, theirs, stand, served, returned, voided};

  // With nobody signed in, the ready list is c2 (600 s), c1 (300 s) and c3 (120 s), oldest first.
  // Tabled checks are labelled with the plan's table name, and c3, which has no table, is labelled
  // by its tent.
  const auto everyone = serviceLists(checks, kPlan, std::nullopt);
  ASSERT_EQ(everyone.ready.size(), 3u);
  EXPECT_EQ(everyone.ready[0].label, "Masa 2");
  EXPECT_EQ(everyone.ready[1].label, "Masa 1");
  EXPECT_EQ(everyone.ready[1].items, "2 × Mercimek Çorbası");
  EXPECT_EQ(everyone.ready[2].label, "Numara 7");

  // For waiter-ali, the ready list keeps c1, which is its own, and c3, which has no opener. c2,
  // opened by another waiter, is dropped.
  const auto ali = serviceLists(checks, kPlan, std::string("waiter-ali"));
  ASSERT_EQ(ali.ready.size(), 2u);
  EXPECT_EQ(ali.ready[0].checkId, "c1");
  EXPECT_EQ(ali.ready[1].checkId, "c3");

  // Only c4 stands on a tent. c5's tent has been returned.
  ASSERT_EQ(ali.stands.size(), 1u);
  EXPECT_EQ(ali.stands[0].tableTent, "12");
  // 11:45Z is shown in store time, three hours ahead.
  EXPECT_EQ(ali.stands[0].servedAt, "14:45"); // Istanbul
}
