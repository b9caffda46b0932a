/*
 * Keeps the projection in a SQLite file: a meta table for hubId and cursor, one JSON record per
 * check, and each delivered event keyed by store position and indexed by check. load reads hubId,
 * cursor and checks back. save writes a batch in one transaction, reset empties all tables for a
 * new hub, and prune drops finished checks together with their events.
 */
#include "sync/replica.h"

#include <boost/json/parse.hpp>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

std::string memberText(const json::object& object, const char* name) {
  const auto* value = object.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

} // namespace

Replica::Replica(const std::filesystem::path& file) : db_(file) {
  // Tables are created only when absent, so opening an existing file keeps its contents.
  db_.exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS checks (id TEXT PRIMARY KEY, record TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS events (storeSeq INTEGER PRIMARY KEY, checkId TEXT NOT NULL, item TEXT NOT NULL);"
           "CREATE INDEX IF NOT EXISTS events_by_check ON events (checkId);"
           "PRAGMA user_version=1");
}

ReplicaContents Replica::load() {
  ReplicaContents contents;
  SqliteStatement meta(db_, "SELECT key, value FROM meta");
  while (meta.step()) {
    if (meta.text(0) == "hubId") contents.hubId = meta.text(1);
    // A stored cursor that is not a number makes std::stoll throw out of load.
    if (meta.text(0) == "cursor") contents.cursor = std::stoll(meta.text(1));
  }
  SqliteStatement checks(db_, "SELECT id, record FROM checks ORDER BY id");
  while (checks.step()) contents.checks.push_back({checks.text(0), checks.text(1)});
  return contents;
}

void Replica::save(const std::optional<std::string>& hubId, std::int64_t cursor, const std::vector<StoredCheck>& checks, const std::vector<FeedItem>& items) {
  db_.transaction([&] {
    SqliteStatement putMeta(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    // hubId is written only when given; otherwise the stored one stays.
    if (hubId) putMeta.bind(1, std::string("hubId")).bind(2, *hubId).run();
    SqliteStatement readCursor(db_, "SELECT value FROM meta WHERE key = 'cursor'");
    const std::int64_t stored = readCursor.step() ? std::stoll(readCursor.text(0)) : 0;
    // The cursor only moves forward: with 120 stored, saving 100 keeps 120. With none stored, 0 is
    // assumed, so a cursor of 0 is not written here.
    if (cursor > stored) putMeta.bind(1, std::string("cursor")).bind(2, std::to_string(cursor)).run();
    SqliteStatement putCheck(db_, "INSERT OR REPLACE INTO checks (id, record) VALUES (?, ?)");
    // INSERT OR REPLACE overwrites a check with the same id; stored checks missing from this batch
    // stay as they are.
    for (const auto& check : checks) putCheck.bind(1, check.id).bind(2, check.json).run();
    SqliteStatement putEvent(db_, "INSERT OR REPLACE INTO events (storeSeq, checkId, item) VALUES (?, ?, ?)");
    for (const auto& item : items) {
      // Skip items carry no event and are not stored.
      if (!item.event) continue;
      // The event's own JSON goes into the stored item unchanged.
      const std::string text = R"({"storeSeq":)" + std::to_string(item.storeSeq) + R"(,"event":)" + item.event->json() + "}";
      putEvent.bind(1, item.storeSeq).bind(2, item.event->envelope().checkId).bind(3, text).run();
    }
  });
}

void Replica::reset(const std::optional<std::string>& hubId) {
  db_.transaction([&] {
    db_.exec("DELETE FROM meta; DELETE FROM checks; DELETE FROM events");
    SqliteStatement putMeta(db_, "INSERT INTO meta (key, value) VALUES (?, ?)");
    if (hubId) putMeta.bind(1, std::string("hubId")).bind(2, *hubId).run();
    // The cursor is set to 0 explicitly, so load after a reset reads 0 with the new hubId.
    putMeta.bind(1, std::string("cursor")).bind(2, std::string("0")).run();
  });
}

int Replica::prune(const std::string& before) {
  int removed = 0;
  db_.transaction([&] {
    std::vector<std::string> finished;
    SqliteStatement all(db_, "SELECT id, record FROM checks");
    while (all.step()) {
      boost::system::error_code ec;
      const auto record = json::parse(all.text(1), ec);
      if (ec || !record.is_object()) continue;
      const auto& check = record.get_object();
      const auto status = memberText(check, "status");
      const auto fulfillment = memberText(check, "fulfillmentStatus");
      auto at = memberText(check, "closedAt");
      if (at.empty()) at = memberText(check, "openedAt");
      // A check counts as finished when it is CLOSED, VOIDED or EXPIRED and not SENT or
      // IN_PROGRESS in the kitchen. Its age comes from closedAt, or from openedAt when that is
      // missing, and is compared to `before` as text, so both must be written in the same sortable
      // form. Records that do not parse, and checks with neither time, are kept.
      const bool over = status == "CLOSED" || status == "VOIDED" || status == "EXPIRED";
      const bool inKitchen = fulfillment == "SENT" || fulfillment == "IN_PROGRESS";
      if (over && !inKitchen && !at.empty() && at < before) finished.push_back(all.text(0));
    }
    SqliteStatement dropCheck(db_, "DELETE FROM checks WHERE id = ?");
    SqliteStatement dropEvents(db_, "DELETE FROM events WHERE checkId = ?");
    for (const auto& id : finished) {
      dropCheck.bind(1, id).run();
      // The check's stored events go with it, through the checkId index.
      dropEvents.bind(1, id).run();
    }
    // The count of checks removed; their events are not counted.
    removed = static_cast<int>(finished.size());
  });
  return removed;
}

} // namespace kuvel::sync
