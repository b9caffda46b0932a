// The cashier session's own check: opening and numbering, lines, parking and release.
#include "cashier_fixture.h"

#include "base/turkish_text.h"

using namespace kuvel;
using namespace kuvel::domain;
using namespace kuvel::domain::testing;
namespace json = boost::json;

namespace {

using CashierSessionTest = CashierFixture;

TEST_F(CashierSessionTest, NumbersChecksInItsRangeWithoutAHubNumberAndTakesTheHubsWhenGiven) {
  std::vector<std::int64_t> numbers;
  // Twenty-one opens show a range of twenty numbers, 920 through 939, after which numbering wraps
  // back to 920.
  for (int i = 0; i < 21; ++i) {
    open();
    numbers.push_back(check().displayNumber);
    session.release();
  }
  EXPECT_EQ(numbers.front(), 920);
  EXPECT_EQ(numbers[19], 939);
  EXPECT_EQ(numbers[20], 920);

  // A hub number is used as-is and does not advance the local counter. The next local number is
  // 921, following the wrapped 920.
  hubNumber = 345;
  open();
  EXPECT_EQ(check().displayNumber, 345);

  hubNumber.reset();
  open();
  EXPECT_EQ(check().displayNumber, 921) << "a hub number leaves the local counter where it was";

  // A new session on the same factory starts its counter at 920 again.
  CashierSession restarted{config(&device), factory};
  open(ServiceType::TAKEAWAY, std::nullopt, &restarted);
  EXPECT_EQ(restarted.current()->displayNumber, 920) << "the counter lives in memory only";
}

TEST_F(CashierSessionTest, ReleaseVoidsAnEmptyCheckButKeepsOneWithADiscount) {
  const std::string empty = open();
  add("cola");
  session.voidLine(check().lines[0].id, "WRONG", std::nullopt);
  // The check was left without active lines, so release voids it with EMPTY_CHECK.
  session.release();
  EXPECT_EQ(session.current(), nullptr);
  EXPECT_EQ(stored(empty).status, CheckStatus::VOIDED);
  EXPECT_EQ(stored(empty).voidReasonCode, "EMPTY_CHECK");

  const std::string discounted = open();
  add("cola");
  // A check-level discount of 500 keeps the check when it is released, even though it has no
  // lines, and no events are emitted.
  session.applyDiscount({std::nullopt, false, std::nullopt, 500}, "Adisyon indirimi", "u-manager");
  session.voidLine(check().lines[0].id, "WRONG", std::nullopt);
  const std::size_t before = outbox.size();
  session.release();
  EXPECT_EQ(outbox.size(), before);
  EXPECT_EQ(stored(discounted).status, CheckStatus::OPEN);
}

TEST_F(CashierSessionTest, EditingAnUnsentLineReaddsItAtTheEndUnderNewIdentifiers) {
  open();
  add("cola");
  add("soup");
  const std::string cola = check().lines[0].id;
  const std::size_t before = outbox.size();

  // The edit is a void with reason EDITED followed by a fresh add, so the line moves to the end
  // under a new id. The note is trimmed, and quantity 3 is stored as 3000 milli.
  const std::string edited = session.updateUnsentLine(cola, 3, "  az buzlu ");
  EXPECT_EQ(typesSince(before), (std::vector<std::string>{"LINE_VOIDED", "LINES_ADDED"}));
  EXPECT_EQ(outbox[before].envelope().payload.at("reasonCode"), "EDITED");
  const auto active = activeLines(check());
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0]->productId, "soup");
  EXPECT_EQ(active[1]->id, edited);
  EXPECT_NE(edited, cola);
  EXPECT_EQ(active[1]->quantityMilli, 3000);
  EXPECT_EQ(active[1]->note, "az buzlu");
  // Soup 10000 plus three colas at 4000 each.
  EXPECT_EQ(check().totals.totalMinor, 10000 + 3 * 4000);
}

TEST_F(CashierSessionTest, EditingRefusesSentUnknownLinesAndQuantitiesOutsideOneTo99) {
  open();
  add("cola");
  add("soup");
  const std::string cola = check().lines[0].id;
  // Sending makes cola and soup sent lines. Tea is added afterwards, so it stays editable and is
  // used for the quantity cases.
  session.sendToKitchen();
  add("tea");
  const std::string tea = check().lines[2].id;
  const struct {
    std::string lineId;
    std::optional<std::int64_t> quantity;
    std::string code, message;
  } cases[] = {
      {cola, 2, "LINE_SENT", "mutfağa gitmiş satır değiştirilemez; iptal edin"},
      {"nowhere", 2, "LINE_NOT_FOUND", "satır bulunamadı"},
      {tea, 0, "QUANTITY_INVALID", "adet 1–99 olmalı"},
      {tea, 100, "QUANTITY_INVALID", "adet 1–99 olmalı"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    expectRefused([&] { session.updateUnsentLine(c.lineId, c.quantity, std::nullopt); }, c.code, c.message);
  }
}

TEST_F(CashierSessionTest, ParksOnlyCounterSalesWithItemsAndRecallsThem) {
  open(ServiceType::DINE_IN, "table-4");
  add("cola");
  // A dine-in check cannot be parked; it is refused by state before its items are looked at.
  expectRefused([&] { session.park("Ahmet"); }, "INVALID_STATE");

  open();
  expectRefused([&] { session.park("Ahmet"); }, "EMPTY", "bekletilecek ürün yok");

  add("tea");
  // The label is trimmed. Parking clears the current check, and recall makes it current again, no
  // longer parked.
  const Check parked = session.park("  Ahmet Bey ");
  EXPECT_EQ(session.current(), nullptr);
  EXPECT_EQ(parked.parked->label, "Ahmet Bey");
  session.recall(parked);
  EXPECT_EQ(check().id, parked.id);
  EXPECT_FALSE(check().parked);
}

TEST_F(CashierSessionTest, ARefusedEventReachesNoOutboxAndItsNumberIsUsedAgain) {
  open();
  // A refused action must not use up a device sequence number, so the next accepted event takes
  // lastSeq + 1.
  const std::int64_t lastSeq = outbox.back().envelope().deviceSeq;
  expectRefused([&] { session.voidLine("nowhere", "WRONG", std::nullopt); }, "LINE_NOT_FOUND");
  add("cola");
  EXPECT_EQ(outbox.back().envelope().type, "LINES_ADDED");
  EXPECT_EQ(outbox.back().envelope().deviceSeq, lastSeq + 1);
}

TEST_F(CashierSessionTest, APickupNameIsCutToThirtyCharactersWithTheCustomerAndTime) {
  const std::string name = "Şükrü Öztürkoğlu Çağlayangil İnşaat Ltd.";
  // The name is 40 characters but more bytes, because of the Turkish letters. It is cut by
  // characters, not bytes, to 30.
  ASSERT_EQ(characterCount(name), 40u);
  SessionCustomer customer{"cust-1", name, "05321234567", {{"a1", "Atatürk Cad. 5", "Kadıköy", "İstanbul", std::nullopt}}, std::nullopt};
  const auto result = answerOf<SessionResult>([&](Done done) { session.openPickup(customer, "2026-12-12T18:30:00+03:00", done); });
  ASSERT_TRUE(result.ok) << result.message;
  // Opening a pickup emits three events in order, and the customer copied onto the check carries
  // no address.
  EXPECT_EQ(typesSince(0), (std::vector<std::string>{"CHECK_OPENED", "CUSTOMER_ATTACHED", "PICKUP_TIME_SET"}));
  EXPECT_EQ(check().pickupName, std::string(firstCharacters(name, 30)));
  EXPECT_EQ(characterCount(*check().pickupName), 30u);
  EXPECT_FALSE(check().customer->contains("address"));
  EXPECT_EQ(check().pickupAt, "2026-12-12T18:30:00+03:00");
}

TEST_F(CashierSessionTest, ATableNoteWaitsForTheFirstItemThatOpensTheTablesCheck) {
  session.beginTable("table-7");
  // With no check yet, the note is trimmed and held by the session with no event. ensureCheck then
  // opens a DINE_IN check for the waiting table, emits the note right after CHECK_OPENED, and
  // clears the waiting table.
  session.setTableNote("  cam kenarı ");
  EXPECT_TRUE(outbox.empty());
  EXPECT_EQ(session.tableNote(), "cam kenarı");
  EXPECT_EQ(session.tableWaiting(), "table-7");

  const auto result = answerOf<SessionResult>([&](Done done) { session.ensureCheck(done); });
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(typesSince(0), (std::vector<std::string>{"CHECK_OPENED", "TABLE_NOTE_SET"}));
  EXPECT_EQ(check().serviceType, ServiceType::DINE_IN);
  EXPECT_EQ(check().tableId, "table-7");
  EXPECT_EQ(check().tableNote, "cam kenarı");
  EXPECT_EQ(session.tableWaiting(), std::nullopt);
}

TEST_F(CashierSessionTest, WithoutACurrentCheckLineActionsAreRefused) {
  // With no current check, line actions are refused with NO_CHECK.
  expectRefused([&] { add("cola"); }, "NO_CHECK", "önce bir QR okutun");
  expectRefused([&] { session.sendToKitchen(); }, "NO_CHECK");
}

} // namespace
