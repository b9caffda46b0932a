/*
 * Tests Replica, which keeps a hub id, a cursor, stored checks and the events of feed items in an
 * SQLite file across openings. save with no hub id keeps the stored one, never lowers the cursor,
 * replaces a check saved again under the same id and stores no skip items. reset empties the file
 * under a new hub id, and prune deletes finished checks closed before a cutoff together with their
 * events.
 */
#include "sync/replica.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace kuvel;
using namespace kuvel::sync;

namespace {

// An empty closedAt is written as JSON null, as it is for a check that is still open.
StoredCheck check(const std::string& id, const std::string& status, const std::string& fulfillment, const std::string& closedAt) {
  return {id, R"({"id":")" + id + R"(","status":")" + status + R"(","fulfillmentStatus":")" + fulfillment + R"(","openedAt":"2026-12-01T10:00:00.000Z","closedAt":)" +
                  (closedAt.empty() ? "null" : "\"" + closedAt + "\"") + "}"};
}

FeedItem itemFor(std::int64_t storeSeq, const std::string& checkId) {
  // The event id is "e" followed by the store sequence, so each sequence yields a distinct event
  // row.
  auto event = events::Event::received(R"({"id":"e)" + std::to_string(storeSeq) + R"(","checkId":")" + checkId +
                                       R"(","tenantId":"t","storeId":"s","deviceId":"d","deviceSeq":1,"storeSeq":)" + std::to_string(storeSeq) +
                                       R"(,"hlc":"h","occurredAt":"2026-12-01T10:00:00.000Z","userId":null,"schemaVersion":1,"type":"CHECK_CLOSED","payload":{}})");
  return {storeSeq, *event, std::nullopt};
}

// Counts rows through a separate connection to the file, independent of any open Replica.
int count(const std::filesystem::path& file, const char* table) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &stmt, nullptr);
  sqlite3_step(stmt);
  const int n = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

} // namespace

TEST(Replica, SavesAndLoadsAcrossOpeningsAndTheCursorOnlyGrows) {
  test::TempFolder folder;
  const auto file = folder / Replica::fileName("pos-1");
  {
    Replica replica(file);
    EXPECT_EQ(replica.load().cursor, 0);
    // Item 11 carries an event, while {12, nullopt, 10} is a skip, so only one event row should
    // exist afterwards.
    replica.save("hub-a", 12, {check("c1", "OPEN", "NOT_SENT", "")}, {itemFor(11, "c1"), {12, std::nullopt, 10}});
    // This second save lowers the cursor to 9 and gives no hub id, so the load must still show
    // hub-a and 12, plus the updated c1.
    replica.save(std::nullopt, 9, {check("c1", "CLOSED", "NOT_SENT", "2026-12-01T11:00:00.000Z")}, {});
  }
  Replica reopened(file);
  const auto contents = reopened.load();
  EXPECT_EQ(contents.hubId, "hub-a");
  EXPECT_EQ(contents.cursor, 12) << "an older cursor never moves it back";
  EXPECT_EQ(contents.checks, (std::vector<StoredCheck>{check("c1", "CLOSED", "NOT_SENT", "2026-12-01T11:00:00.000Z")}));
  EXPECT_EQ(count(file, "events"), 1) << "skip items are not stored";

  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  // Reading the journal mode back from the file shows that Replica switched the database to WAL.
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  sqlite3_step(stmt);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  reopened.reset("hub-b");
  const auto after = reopened.load();
  EXPECT_EQ(after.hubId, "hub-b");
  EXPECT_EQ(after.cursor, 0);
  EXPECT_TRUE(after.checks.empty());
  EXPECT_EQ(count(file, "events"), 0);
}

TEST(Replica, PruneRemovesOnlyFinishedChecksNoLongerInTheKitchen) {
  test::TempFolder folder;
  const auto file = folder / "replica";
  Replica replica(file);
  replica.save("hub", 5,
               {check("cooking", "CLOSED", "IN_PROGRESS", "2025-01-01T00:00:00.000Z"), check("voided", "VOIDED", "NOT_SENT", "2026-11-01T00:00:00.000Z"),
                check("recent", "CLOSED", "SERVED", "2026-12-12T09:00:00.000Z"), check("open", "OPEN", "NOT_SENT", ""),
                check("old-no-close", "EXPIRED", "NOT_SENT", "")},
               {itemFor(1, "voided"), itemFor(2, "voided"), itemFor(3, "cooking")});
  // With a cutoff of 2026-12-10, voided (closed 11-01) and old-no-close (expired, no closedAt) go.
  // Cooking is still in progress, recent closed after the cutoff, and open is not finished.
  EXPECT_EQ(replica.prune("2026-12-10T00:00:00.000Z"), 2);
  std::vector<std::string> left;
  for (const auto& c : replica.load().checks) left.push_back(c.id);
  // The loaded checks come back ordered by id, not in the order they were saved.
  EXPECT_EQ(left, (std::vector<std::string>{"cooking", "open", "recent"}));
  EXPECT_EQ(count(file, "events"), 1) << "the pruned check's events go with it";
}

TEST(Replica, AFolderThatCannotHoldItFailsToOpen) {
  // The parent folder does not exist, so the constructor throws instead of returning an unusable
  // replica.
  EXPECT_THROW(Replica("/nonexistent-folder/replica"), SqliteError);
}
