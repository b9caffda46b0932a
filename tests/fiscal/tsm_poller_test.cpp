/*
 * Tests TsmPoller, which polls the hub's results on simulated time and books closed orders into
 * the counter's checks through TsmLink. It also reports notices and flushes, and tracks failed
 * orders, orders awaiting confirmation and double-payment extras. Terminals stands in for the
 * hub's results and ack endpoints. The fixture routes every hub request to Terminals and builds
 * the link with a mode read from a fixture field, so a test can switch it mid-run. It then starts
 * the poller on counter.time. Polls are counted from hub.requests.
 */
#include "day_hub_fake.h"
#include "tsm_counter.h"

#include "fiscal/tsm_poller.h"

#include <gmock/gmock.h>

using namespace kuvel;
using namespace kuvel::fiscal;
using namespace std::chrono_literals;
using kuvel::test::FakeHub;
using kuvel::test::terminalResult;

namespace {

// A hub whose terminals report what the test puts in `orders` and `extras`, and which forgets an
// order once it is acknowledged.
struct Terminals {
  boost::json::array orders;
  boost::json::array extras;

  // Results hands back both arrays as they are. An ack erases every order with that checkId, so
  // later polls leave it out. Every path, unknown ones included, answers with an empty success.
  std::optional<HubAnswer> answer(const FakeHub::Request& r) {
    if (r.path == "/v1/tsm/results") return test::ok(boost::json::object{{"orders", orders}, {"extras", extras}});
    if (r.path == "/v1/tsm/results/ack") {
      const auto checkId = r.body.at("checkId");
      orders.erase(std::remove_if(orders.begin(), orders.end(), [&](const boost::json::value& o) { return o.at("checkId") == checkId; }), orders.end());
    }
    return test::ok(boost::json::object{});
  }
  // Paid with a receipt of that date; the hub closed the order at the time of the poll.
  void paid(const std::string& checkId, double lira, const std::string& receiptDate) {
    // totalMinor is 0 and closedAt is fixed, so only the receipt date differs between paid orders,
    // and that date drives their order.
    auto result = terminalResult(lira);
    result.as_object()["receipt"].as_object()["date"] = receiptDate;
    orders.push_back({{"checkId", checkId}, {"status", "CLOSED"}, {"result", result}, {"totalMinor", 0}, {"closedAt", "2026-12-12T11:00:00Z"}});
  }
};

struct TsmPollerTest : ::testing::Test {
  test::TsmCounter counter;
  FakeHub hub;
  Terminals terminals;
  // Read through the lambda set in SetUp on every call, so assigning it changes the poller's
  // behaviour from then on.
  TsmMode mode = TsmMode::AUTO;
  std::unique_ptr<TsmLink> link;
  std::unique_ptr<TsmPoller> poller;
  std::vector<TsmNotice> notices;
  int flushes = 0;

  void SetUp() override {
    hub.answer = [this](const FakeHub::Request& r) { return terminals.answer(r); };
    auto parts = counter.linkParts(hub.send(), TsmMode::AUTO);
    // Replaces the AUTO passed to linkParts with the live fixture field.
    parts.mode = [this] { return mode; };
    link = std::make_unique<TsmLink>(parts);
    // The poller gets the link, the counter's clock, a notice sink and a flush counter.
    poller = std::make_unique<TsmPoller>(TsmPoller::Parts{*link, counter.time, [this](const TsmNotice& n) { notices.push_back(n); }, [this] { ++flushes; }});
    poller->start();
  }
  // Counts only results requests, so acks and other calls do not count as polls.
  std::size_t polls() const {
    return std::count_if(hub.requests.begin(), hub.requests.end(), [](const FakeHub::Request& r) { return r.path == "/v1/tsm/results"; });
  }
};

TEST_F(TsmPollerTest, AutoBooksPaidOrdersEveryFiveSeconds) {
  counter.open("c1", 7, 12050);
  counter.open("c2", 8, 3000, R"(,"pickupName":"Ayşe")");
  terminals.orders.push_back({{"checkId", "c3"}, {"status", "LOCKED"}, {"result", nullptr}, {"totalMinor", 5000}});
  terminals.paid("c1", 120.5, "2026-12-12T12:00:00+03:00"); // 09:00 UTC: the older, though later as text
  terminals.paid("c2", 30, "2026-12-12T10:05:00Z");
  // The first poll lands exactly at 5000 ms: none at 4999, one a millisecond later.
  counter.time.advance(4999ms);
  EXPECT_EQ(polls(), 0u);
  counter.time.advance(1ms);
  EXPECT_EQ(polls(), 1u);

  EXPECT_EQ(counter.checks.at("c1").status, CheckStatus::PAID);
  EXPECT_EQ(counter.checks.at("c2").status, CheckStatus::PAID);
  // Newest receipt first.
  EXPECT_THAT(notices, ::testing::ElementsAre(TsmNotice{true, "Ayşe #8 yazarkasada ödendi · Akbank kart 30,00 ₺"},
                                              TsmNotice{true, "Sipariş #7 yazarkasada ödendi · Akbank kart 120,50 ₺"}));
  // One flush for each of the two booked orders.
  EXPECT_EQ(flushes, 2);
  // The LOCKED order c3 is the one still waiting.
  EXPECT_EQ(poller->summary(), "Yazarkasa: 1 bekliyor");

  counter.time.advance(5s);
  EXPECT_EQ(polls(), 2u);
  EXPECT_EQ(notices.size(), 2u); // acknowledged: not reported again
  EXPECT_EQ(counter.checks.at("c1").payments.size(), 1u);

  mode = TsmMode::OFF;
  counter.time.advance(20s);
  // With the mode OFF, 20 s pass without a single further poll.
  EXPECT_EQ(polls(), 2u);
}

TEST_F(TsmPollerTest, AnOrderThatCannotBeBookedFailsOnceUntilRetried) {
  counter.open("c1", 7, 12050);
  // Voiding the check before the terminal's result arrives is what makes booking fail.
  counter.emit("c1", "CHECK_VOIDED", boost::json::object{{"reasonCode", "CUSTOMER_LEFT"}});
  terminals.paid("c1", 120.5, "2026-12-12T10:00:00Z");
  counter.time.advance(5s);
  EXPECT_THAT(notices, ::testing::ElementsAre(TsmNotice{false, "Sipariş #7: yazarkasada ödendi ama kasaya işlenemedi (adisyon kasada kapatılmış ya da iptal edilmiş)"}));
  // failed() keys the bare reason by checkId, while the notice prefixes the check's name.
  EXPECT_EQ(poller->failed().at("c1"), "adisyon kasada kapatılmış ya da iptal edilmiş");
  EXPECT_EQ(poller->summary(), "Yazarkasa: 0 bekliyor · 1 ödendi · 1 sorunlu");
  EXPECT_TRUE(hub.sentTo("/v1/tsm/results/ack").empty()); // the hub keeps it

  counter.time.advance(10s);
  EXPECT_EQ(notices.size(), 1u); // not tried again by itself
  // Retry clears the mark, so the next poll tries c1 again and reports once more.
  poller->retry("c1");
  counter.time.advance(5s);
  EXPECT_EQ(notices.size(), 2u);

  std::optional<TsmNotice> removed;
  // Removing acknowledges the order at the hub, which empties Terminals, and drops it from
  // failed().
  poller->remove("c1", [&](TsmNotice n) { removed = n; });
  EXPECT_EQ(removed, (TsmNotice{true, "Sipariş #7 listeden kaldırıldı."}));
  EXPECT_TRUE(terminals.orders.empty());
  EXPECT_TRUE(poller->failed().empty());
}

TEST_F(TsmPollerTest, AnAlreadyPaidCheckIsAcknowledgedNotFailed) {
  counter.open("c1", 7, 12050);
  terminals.paid("c1", 120.5, "2026-12-12T10:00:00Z");
  EXPECT_EQ(link->apply("c1", terminalResult(120.5)).kind, TsmApplyOutcome::Kind::APPLIED); // paid at the counter meanwhile
  terminals.paid("c1", 120.5, "2026-12-12T10:00:00Z");
  counter.time.advance(5s);
  EXPECT_THAT(notices, ::testing::ElementsAre(TsmNotice{false, "Sipariş #7: Bu adisyon zaten ödenmiş."}));
  EXPECT_TRUE(poller->failed().empty());
  EXPECT_TRUE(terminals.orders.empty());
}

TEST_F(TsmPollerTest, ConfirmWaitsForTheCashierAndRaisesDoublePayments) {
  mode = TsmMode::CONFIRM;
  counter.open("c1", 7, 12050);
  counter.open("c2", 8, 3000);
  terminals.paid("c1", 120.5, "2026-12-12T10:00:00Z");
  terminals.paid("c2", 30, "2026-12-12T09:00:00Z");
  terminals.extras.push_back({{"id", "x1"}, {"checkId", "c9"}, {"result", {{"name", "Masa 3"}, {"payments", {{{"type", "CashPayment"}, {"amount", 45}}}}}},
                              {"source", "PAVO"}, {"deviceSerial", "PAV2"}, {"receiptNo", "12"}, {"totalMinor", 4500}});
  counter.time.advance(5s);
  // In CONFIRM mode a poll books nothing by itself; c1 stays open.
  EXPECT_EQ(counter.checks.at("c1").status, CheckStatus::OPEN);
  // The extra for an unknown check is raised at once, naming its device and the cash amount 4500
  // minor, that is 45,00.
  EXPECT_THAT(notices, ::testing::ElementsAre(TsmNotice{false, "Masa 3 iki kez ödendi: PAV2 üzerindeki ikinci ödemeyi (Nakit 45,00 ₺) o cihazda iade edin."}));
  ASSERT_TRUE(poller->confirmation());
  EXPECT_EQ(poller->confirmation()->checkId, "c1");
  // tsmReceiptLine formats the receipt and Z numbers from the confirmation's read.
  EXPECT_EQ(tsmReceiptLine(poller->confirmation()->read), "Fiş 0042 · Z 0007");

  // Postponing c1 moves the confirmation on to c2.
  poller->postpone("c1");
  EXPECT_EQ(poller->confirmation()->checkId, "c2");
  EXPECT_EQ(poller->confirm("c2"), (TsmNotice{true, "Sipariş #8 yazarkasada ödendi · Akbank kart 30,00 ₺"}));
  EXPECT_EQ(counter.checks.at("c2").status, CheckStatus::PAID);
  EXPECT_FALSE(poller->confirm("c2").ok) << "booked once";
  // After c2 is confirmed nothing is offered, so the postponed c1 is not offered again yet.
  EXPECT_EQ(poller->confirmation(), std::nullopt);
  EXPECT_EQ(poller->summary(), "Yazarkasa: 0 bekliyor · 1 ödendi · 1 iki kez ödendi");

  counter.time.advance(5s); // the extra is raised once
  EXPECT_EQ(std::count_if(notices.begin(), notices.end(), [](const TsmNotice& n) { return n.text.find("iki kez") != std::string::npos; }), 1);
  std::optional<TsmNotice> resolved;
  poller->resolveExtra("x1", "Cihazda iade edildi", [&](TsmNotice n) { resolved = n; });
  // Resolving sends the extra's id with the cashier's note.
  EXPECT_EQ(hub.requests.back().body, (boost::json::object{{"id", "x1"}, {"note", "Cihazda iade edildi"}}));
  EXPECT_EQ(resolved, (TsmNotice{true, "Masa 3: ikinci ödeme çözüldü olarak işaretlendi."}));
}

} // namespace
