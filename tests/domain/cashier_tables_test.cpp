// Moving and merging table checks through the cashier session.
#include "cashier_fixture.h"

using namespace kuvel;
using namespace kuvel::domain;
using namespace kuvel::domain::testing;

namespace {

// Adds helpers for setting up table checks and for listing the replicated checks.
struct CashierTablesTest : CashierFixture {
  // Opens a dine-in check at the table, adds one product, and releases the session before
  // returning the id. This lets several table checks be set up one after another.
  std::string tableCheck(const std::string& table, const std::string& product) {
    const std::string id = open(ServiceType::DINE_IN, table);
    add(product);
    session.release();
    return id;
  }
  // Copies every check in replica, in the map's iteration order. transferTable takes this list to
  // see which tables are taken.
  std::vector<Check> all() const {
    std::vector<Check> out;
    for (const auto& [id, c] : replica) out.push_back(c);
    return out;
  }
};

// Each refused merge must return ok false with the exact message and leave the outbox the same
// size, so no event is emitted. The three cases are a check merged with itself, a source that
// carries a discount, and an unknown source.
TEST_F(CashierTablesTest, MergeRefusalsEmitNothing) {
  const std::string first = tableCheck("t1", "soup");
  const std::string second = tableCheck("t2", "cola");
  // A discount on the second check makes it a source that merging refuses.
  session.resume(stored(second));
  session.applyDiscount({std::nullopt, false, std::nullopt, 500}, "Adisyon indirimi", std::nullopt);
  session.release();
  // Read after the discount, because that refusal names the source by its display number.
  const std::int64_t secondNumber = stored(second).displayNumber;

  const struct {
    std::string source, target, message;
  } cases[] = {
      {first, first, "Bir hesap kendisiyle birleştirilemez."},
      {second, first, "#" + std::to_string(secondNumber) + " hesabında indirim var; önce indirimi kaldırın."},
      {"unknown", first, "sipariş bulunamadı"},
  };
  for (const auto& c : cases) {
    // Taken per case, so each refusal is checked on its own.
    const std::size_t before = outbox.size();
    const auto result = session.mergeChecks(c.source, c.target);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(outbox.size(), before);
  }
}

// The target's soup was never sent. In the source, the cola went to the kitchen and the tea was
// added afterwards. After the merge the source is voided and points to the target. The target
// holds all three lines, and its total is the sum of their prices. Only the cola's sent state
// moves over, as a single round with one line.
TEST_F(CashierTablesTest, MergingMovesTheSourcesLinesAndSentStateToTheTarget) {
  const std::string target = tableCheck("t1", "soup");
  const std::string source = open(ServiceType::DINE_IN, "t2");
  add("cola");
  session.sendToKitchen();
  add("tea");
  session.release();

  const auto result = session.mergeChecks(source, target);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(session.current(), nullptr);
  EXPECT_EQ(stored(source).status, CheckStatus::VOIDED);
  EXPECT_EQ(stored(source).mergedIntoCheckId, target);
  EXPECT_EQ(activeLines(stored(target)).size(), 3u);
  EXPECT_EQ(stored(target).totals.totalMinor, 10000 + 4000 + 300);
  ASSERT_EQ(stored(target).rounds.size(), 1u);
  EXPECT_EQ(stored(target).rounds[0].lineIds.size(), 1u) << "only the cola had gone to the kitchen";
}

// The checks list is taken once, before any move. A move onto a table held by another check is
// refused with that check's display number, and so is a move onto the check's own table. A move
// onto the free t3 emits exactly one TABLE_CHANGED event, whose payload records the old table. The
// moved check is then the session's current check.
TEST_F(CashierTablesTest, MovesOnlyToAFreeTable) {
  const std::string first = tableCheck("t1", "soup");
  const std::string second = tableCheck("t2", "cola");
  const auto checks = all();

  const auto occupied = session.transferTable(first, "t2", checks);
  EXPECT_FALSE(occupied.ok);
  EXPECT_EQ(occupied.message, "Masa dolu (#" + std::to_string(stored(second).displayNumber) + "); birleştirmeyi kullanın.");
  const auto same = session.transferTable(first, "t1", checks);
  EXPECT_EQ(same.message, "Hesap zaten bu masada.");

  const std::size_t before = outbox.size();
  const auto moved = session.transferTable(first, "t3", checks);
  ASSERT_TRUE(moved.ok) << moved.message;
  EXPECT_EQ(typesSince(before), (std::vector<std::string>{"TABLE_CHANGED"}));
  EXPECT_EQ(lastPayload().at("fromTableId"), "t1");
  EXPECT_EQ(stored(first).tableId, "t3");
  EXPECT_EQ(check().id, first);
}

} // namespace

// Serving needs fulfillmentStatus READY, and a stand return needs a table tent on the check. Both
// are refused with the same message before that, and an unknown id has its own message, with no
// events emitted. After serving the status is COMPLETED, and the stand can be returned once. A
// repeated return or a repeated serve is refused without emitting anything.
TEST_F(CashierTablesTest, ServingNeedsAReadyOrderAndAStandComesBackOnce) {
  const std::string id = tableCheck("t1", "soup");
  std::size_t before = outbox.size();
  EXPECT_EQ(session.markServed(id).message, "Sipariş bu arada değişti.");
  EXPECT_EQ(session.markStandReturned(id).message, "Sipariş bu arada değişti.") << "no stand on it";
  EXPECT_EQ(session.markServed("unknown").message, "Sipariş bulunamadı.");
  EXPECT_EQ(outbox.size(), before);

  // Sets the replicated state directly, standing for the kitchen's update.
  replica[id].fulfillmentStatus = FulfillmentStatus::READY; // the kitchen has finished it
  replica[id].tableTent = "7";
  ASSERT_TRUE(session.markServed(id).ok);
  EXPECT_EQ(stored(id).fulfillmentStatus, FulfillmentStatus::COMPLETED);
  EXPECT_EQ(session.current(), nullptr) << "serving leaves the session where it was";
  ASSERT_TRUE(session.markStandReturned(id).ok);
  EXPECT_TRUE(stored(id).tableTentReturnedAt);
  before = outbox.size();
  EXPECT_FALSE(session.markStandReturned(id).ok);
  EXPECT_FALSE(session.markServed(id).ok);
  EXPECT_EQ(outbox.size(), before);
}
