// What the kitchen display, the pass and the order board show of the store's checks.
#include "base/instant.h"
#include "runtime/kitchen_views.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
using domain::Check;

namespace {

// Every fixture timestamp derives from this instant, so ages are exact seconds.
const TimePoint kNow = *parseInstant("2026-03-10T12:00:00.000Z");
const std::string kGrill = "station-grill";
const std::string kBar = "station-bar";

// Produces the instant that many seconds before kNow, in the string form the check fields hold.
std::string before(std::int64_t seconds) { return formatInstant(kNow - std::chrono::seconds(seconds)); }

// Two fallback stations with display names, used to check station name lookup.
KitchenContext context() { return defaultKitchenContext({{kGrill, "Izgara"}, {kBar, "Bar"}}); }

// Starts a takeaway check opened an hour before kNow. Each method appends to check and returns
// *this, so lines, rounds and ready marks chain.
struct CheckMaker {
  Check check;

  explicit CheckMaker(std::string id, std::int64_t number) {
    check.id = std::move(id);
    check.displayNumber = number;
    check.serviceType = ServiceType::TAKEAWAY;
    check.openedAt = before(3600);
  }

  CheckMaker& line(const std::string& id, const std::string& name, std::int64_t quantityMilli = 1000) {
    domain::CheckLine line;
    line.id = id;
    line.name = name;
    line.shortName = name;
    line.quantityMilli = quantityMilli;
    check.lines.push_back(line);
    return *this;
  }

  // A round of the given lines to one station, sent `age` seconds ago.
  CheckMaker& round(std::int64_t roundNo, const std::string& station, std::vector<std::string> lineIds, std::int64_t age,
                    KitchenTicketStatus status = KitchenTicketStatus::NEW) {
    const std::string roundId = check.id + "-r" + std::to_string(roundNo);
    check.rounds.push_back({roundId, roundNo, lineIds, before(age), std::nullopt, "counter"});
    domain::KitchenTicket ticket;
    // Ticket ids are the check id plus -t and a 1-based count, so tests refer to a-t2 and so on.
    // readyAfter indexes from 0, so t1 is index 0.
    ticket.id = check.id + "-t" + std::to_string(check.tickets.size() + 1);
    ticket.stationId = station;
    ticket.roundId = roundId;
    ticket.lineIds = std::move(lineIds);
    ticket.status = status;
    ticket.createdAt = before(age);
    check.tickets.push_back(ticket);
    // Any round marks the whole check SENT.
    check.fulfillmentStatus = FulfillmentStatus::SENT;
    return *this;
  }

  // With the round sent age seconds ago, the ticket's prep time is age minus readyAge.
  CheckMaker& readyAfter(std::size_t ticket, std::int64_t readyAge) {
    auto& t = check.tickets.at(ticket);
    t.status = KitchenTicketStatus::READY;
    t.readyAt = before(readyAge);
    return *this;
  }
};

// The list holds pointers into the vector, so the vector must outlive it; each test keeps its
// checks in a named local.
CheckList listOf(const std::vector<Check>& checks) {
  CheckList list;
  for (const auto& check : checks) list.push_back(&check);
  return list;
}

std::vector<std::string> ticketIds(const std::vector<StationTicket>& lane) {
  std::vector<std::string> ids;
  for (const auto& row : lane) ids.push_back(row.ticketId);
  return ids;
}

} // namespace

TEST(KitchenViews, AgeingLevelsFollowTheThresholds) {
  struct Case {
    std::int64_t age;
    const char* level;
  };
  // By default, under 300 s is NORMAL, 300 to 479 s is WARN and 480 s or more is ALERT. Each
  // case's edge sits on one side.
  for (const auto& [age, level] : {Case{0, "NORMAL"}, Case{299, "NORMAL"}, Case{300, "WARN"}, Case{479, "WARN"}, Case{480, "ALERT"}, Case{3600, "ALERT"}}) {
    std::vector<Check> checks{CheckMaker("c1", 7).line("l1", "Çorba").round(1, kGrill, {"l1"}, age).check};
    const auto view = stationView(listOf(checks), kGrill, context(), kNow, {});
    ASSERT_EQ(view.toPrepare.size(), 1u);
    EXPECT_EQ(view.toPrepare[0].ageSeconds, age);
    EXPECT_EQ(view.toPrepare[0].level, level) << "at " << age << " s";
  }
  // The hub's thresholds replace the defaults; a ticket from the future is 0 seconds old.
  const auto hub = kitchenContextFrom(boost::json::object{{"thresholds", {{"warnMinutes", 2}, {"alertMinutes", 3}}}}, {});
  EXPECT_EQ(ageLevel(119, hub), AgeLevel::NORMAL);
  EXPECT_EQ(ageLevel(120, hub), AgeLevel::WARN);
  EXPECT_EQ(ageLevel(180, hub), AgeLevel::ALERT);
  EXPECT_EQ(ageSeconds(formatInstant(kNow + std::chrono::seconds(30)), kNow), 0);
}

TEST(KitchenViews, AStationShowsOnlyItsOpenTicketsInTwoLanesOldestFirstWithTheirRound) {
  std::vector<Check> checks{
      CheckMaker("a", 11).line("l1", "Köfte").line("l2", "Ayran").line("l3", "Pilav", 2000)
          .round(1, kGrill, {"l1"}, 400, KitchenTicketStatus::IN_PROGRESS)
          .round(2, kGrill, {"l3"}, 60)
          .round(3, kBar, {"l2"}, 30).check,
      CheckMaker("b", 12).line("l1", "Kanat").round(1, kGrill, {"l1"}, 200).check,
      CheckMaker("c", 13).line("l1", "Tavuk").round(1, kGrill, {"l1"}, 500).readyAfter(0, 100).check,
  };
  // The last argument marks items done, by ticket id and line id joined with a colon; here it is
  // line l3 of a-t2.
  const auto view = stationView(listOf(checks), kGrill, context(), kNow, {"a-t2:l3"});
  EXPECT_EQ(view.stationName, "Izgara");
  // Only grill tickets that are not ready appear. NEW tickets go to toPrepare and IN_PROGRESS ones
  // to preparing, oldest first, so b-t1 (200 s) precedes a-t2 (60 s). a-t3 belongs to the bar, and
  // c-t1 is ready.
  EXPECT_EQ(ticketIds(view.toPrepare), (std::vector<std::string>{"b-t1", "a-t2"}));
  EXPECT_EQ(ticketIds(view.preparing), (std::vector<std::string>{"a-t1"}));
  // waiting counts the three open grill tickets across both lanes.
  EXPECT_EQ(view.waiting, 3);
  EXPECT_EQ(view.toPrepare[1].roundNo, 2) << "the second round is marked EK 2";
  EXPECT_EQ(view.preparing[0].roundNo, 1);
  EXPECT_TRUE(view.toPrepare[1].items.at(0).done);
  EXPECT_FALSE(view.toPrepare[0].items.at(0).done);
  // Waiting totals add up by name over the shown tickets, largest first.
  ASSERT_EQ(view.totals.size(), 3u);
  EXPECT_EQ(view.totals[0].name, "Pilav");
  // Quantities are in thousandths, so 2000 is two portions, which puts Pilav ahead of the single
  // items.
  EXPECT_EQ(view.totals[0].quantityMilli, 2000);
  // arrivalKeys is not in lane order: both a tickets come before b-t1.
  EXPECT_EQ(view.arrivalKeys, (std::vector<std::string>{"a-t1", "a-t2", "b-t1"}));
}

TEST(KitchenViews, AMergedCheckKeepsItsTicketsAtTheStationAndThePassButNeverOnTheBoard) {
  auto merged = CheckMaker("m", 21).line("l1", "Köfte").round(1, kGrill, {"l1"}, 90).check;
  merged.status = CheckStatus::VOIDED;
  merged.voidReasonCode = "MERGED";
  auto voided = CheckMaker("v", 22).line("l1", "Kanat").round(1, kGrill, {"l1"}, 80).check;
  voided.status = CheckStatus::VOIDED;
  voided.voidReasonCode = "CUSTOMER_LEFT";
  auto expired = CheckMaker("e", 23).line("l1", "Tavuk").round(1, kGrill, {"l1"}, 70).check;
  expired.status = CheckStatus::EXPIRED;
  const std::vector<Check> checks{merged, voided, expired};

  const auto station = stationView(listOf(checks), kGrill, context(), kNow, {});
  // A VOIDED check stays at the station only with reason MERGED, while an EXPIRED check keeps its
  // ticket there.
  EXPECT_EQ(ticketIds(station.toPrepare), (std::vector<std::string>{"m-t1", "e-t1"}));
  const auto expo = expoView(listOf(checks), context(), kNow);
  // The pass shows only the merged check, with a chip naming its station. The board shows none of
  // the three.
  ASSERT_EQ(expo.preparing.size(), 1u);
  EXPECT_EQ(expo.preparing[0].displayNumber, 21);
  EXPECT_EQ(expo.preparing[0].chips.at(0).station, "Izgara");
  const auto board = boardView(listOf(checks));
  EXPECT_TRUE(board.preparing.empty());
  EXPECT_TRUE(board.ready.empty());
}

TEST(KitchenViews, TheBoardShowsOrdersBeingPreparedAndReadyAndDropsServedOnes) {
  auto cooking = CheckMaker("a", 31).line("l1", "Çorba").round(1, kGrill, {"l1"}, 60).check;
  auto ready = CheckMaker("b", 32).line("l1", "Ayran").round(1, kBar, {"l1"}, 60).readyAfter(0, 10).check;
  ready.fulfillmentStatus = FulfillmentStatus::READY;
  ready.pickupName = "Ayşe";
  ready.status = CheckStatus::CLOSED;
  auto served = ready;
  served.id = "c";
  served.displayNumber = 33;
  served.fulfillmentStatus = FulfillmentStatus::COMPLETED;
  auto notSent = CheckMaker("d", 34).line("l1", "Çay").check;
  const std::vector<Check> checks{cooking, ready, served, notSent};

  // The board lists display numbers of checks being prepared. A READY check is in ready with its
  // pickup name even though CLOSED. A COMPLETED one and a check never sent appear in neither list.
  const auto board = boardView(listOf(checks));
  EXPECT_EQ(board.preparing, (std::vector<std::int64_t>{31}));
  ASSERT_EQ(board.ready.size(), 1u);
  EXPECT_EQ(board.ready[0].displayNumber, 32);
  EXPECT_EQ(board.ready[0].pickupName, "Ayşe");
}

TEST(KitchenViews, ThePassHandsOverReadyOrdersButNotDeliveries) {
  auto table = CheckMaker("t", 41).line("l1", "Çorba").line("l2", "Ayran", 2000).round(1, kGrill, {"l1"}, 60).readyAfter(0, 5).check;
  table.serviceType = ServiceType::DINE_IN;
  table.tableId = "table-4";
  table.fulfillmentStatus = FulfillmentStatus::READY;
  auto takeaway = table;
  takeaway.id = "g";
  takeaway.displayNumber = 42;
  takeaway.serviceType = ServiceType::TAKEAWAY;
  takeaway.tableId.reset();
  auto delivery = takeaway;
  delivery.id = "d";
  delivery.displayNumber = 43;
  delivery.serviceType = ServiceType::DELIVERY;
  const std::vector<Check> checks{table, takeaway, delivery};

  auto ctx = context();
  // The copied context gets a table name so the pass shows that name instead of the id.
  ctx.tables["table-4"] = "Salon 4";
  const auto expo = expoView(listOf(checks), ctx, kNow);
  // The delivery is left out. The table and takeaway checks each get their own handover text.
  ASSERT_EQ(expo.ready.size(), 2u);
  EXPECT_EQ(expo.ready[0].handOver, "Servis edildi");
  EXPECT_EQ(expo.ready[0].where, "Salon 4");
  // The summary joins line names with a middle dot and marks a quantity of 2000 as 2×.
  EXPECT_EQ(expo.ready[0].summary, "Çorba · 2× Ayran");
  EXPECT_EQ(expo.ready[1].handOver, "Teslim edildi");
  EXPECT_TRUE(expo.preparing.empty());
}

TEST(KitchenViews, HistoryKeepsTheNewest80ReadyTicketsOfTwelveHoursAndAveragesTheNewest20) {
  std::vector<Check> checks;
  // 85 tickets ready 1..85 minutes ago; the newest 20 took 60 s each, the older ones 600 s.
  for (int i = 1; i <= 85; ++i) {
    const std::int64_t readyAge = i * 60;
    const std::int64_t prep = i <= 20 ? 60 : 600;
    // For each i, the round was sent readyAge + prep seconds ago and became ready readyAge seconds
    // ago. Prep is therefore exactly 60 s for the newest 20 and 600 s for the rest.
    checks.push_back(CheckMaker("h" + std::to_string(i), 100 + i).line("l1", "Çorba").round(1, kGrill, {"l1"}, readyAge + prep).readyAfter(0, readyAge).check);
  }
  // This ticket became ready 12 h and 1 s ago, just outside the window, so it never appears.
  checks.push_back(CheckMaker("old", 99).line("l1", "Çorba").round(1, kGrill, {"l1"}, 13 * 3600).readyAfter(0, 12 * 3600 + 1).check);

  const auto view = stationView(listOf(checks), kGrill, context(), kNow, {});
  // Of the 85 tickets in the window, the newest 80 are kept, newest first: 101 (ready a minute
  // ago) through 180. Numbers 181 to 185 drop off, and the average uses only the 60 s ones.
  ASSERT_EQ(view.history.size(), 80u);
  EXPECT_EQ(view.history.front().displayNumber, 101);
  EXPECT_EQ(view.history.back().displayNumber, 180);
  EXPECT_EQ(view.history.front().prepSeconds, 60);
  EXPECT_EQ(view.averageSeconds, 60);
  EXPECT_EQ(view.waiting, 0);
}

TEST(KitchenViews, WhereTheOrderGoes) {
  struct Case {
    const char* name;
    std::function<void(Check&)> shape;
    const char* where;
    const char* kind;
  };
  // Each case changes one field of a default takeaway check, or two for the platform delivery. An
  // unknown table still gets a generic table label, and a platform order not marked DELIVERY
  // counts as takeaway.
  const std::vector<Case> cases{
      {"known table", [](Check& c) { c.tableId = "t1"; }, "Bahçe 1", "table"},
      {"unknown table", [](Check& c) { c.tableId = "t9"; }, "Masa", "table"},
      {"table stand", [](Check& c) { c.tableTent = "17"; }, "Numara 17", "table"},
      {"platform delivery", [](Check& c) { c.externalOrder = domain::ExternalOrder{"TRENDYOL_YEMEK", "x", std::nullopt}; c.serviceType = ServiceType::DELIVERY; }, "Trendyol · paket", "delivery"},
      {"platform pick-up", [](Check& c) { c.externalOrder = domain::ExternalOrder{"MOCK", "x", std::nullopt}; }, "Platform · gel-al", "takeaway"},
      {"phone delivery", [](Check& c) { c.serviceType = ServiceType::DELIVERY; }, "Paket (telefon)", "delivery"},
      {"dine in", [](Check& c) { c.serviceType = ServiceType::DINE_IN; }, "Restoranda", "table"},
      {"kiosk", [](Check& c) { c.channel = Channel::KIOSK; }, "Kiosk · gel-al", "takeaway"},
      {"counter takeaway", [](Check&) {}, "Gel-al", "takeaway"},
  };
  auto ctx = context();
  ctx.tables["t1"] = "Bahçe 1";
  for (const auto& c : cases) {
    Check check = CheckMaker("w", 1).check;
    c.shape(check);
    EXPECT_EQ(whereText(check, ctx), c.where) << c.name;
    EXPECT_EQ(orderKind(check), c.kind) << c.name;
  }
}

TEST(KitchenViews, TheHubsContextIsLaidOverTheFallbackStations) {
  // The hub renames the bar, adds a station marked printer-only and sends an unreadable
  // warnMinutes.
  const boost::json::object answer{{"stations", {{kBar, "İçecek"}, {"station-new", "Tatlı"}}},
                                   {"staff", {{"u1", "Ali"}}},
                                   {"thresholds", {{"warnMinutes", "x"}}},
                                   {"printerOnly", {"station-new"}}};
  const auto ctx = kitchenContextFrom(answer, {{kGrill, "Izgara"}, {kBar, "Bar"}});
  // Names come from the hub where given and from the fallback otherwise. An unknown id comes back
  // as itself.
  EXPECT_EQ(ctx.stationName(kGrill), "Izgara");
  EXPECT_EQ(ctx.stationName(kBar), "İçecek");
  EXPECT_EQ(ctx.stationName("unknown"), "unknown");
  ASSERT_TRUE(ctx.hubStations);
  EXPECT_EQ(ctx.hubStations->size(), 2u) << "the picker offers only what the hub sent";
  EXPECT_EQ(ctx.warnMinutes, 5) << "an unreadable threshold keeps its default";
  EXPECT_TRUE(ctx.printerOnly.contains("station-new"));
  // With no hub answer, hubStations stays unset.
  EXPECT_FALSE(defaultKitchenContext({}).hubStations);
}
