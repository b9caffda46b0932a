#include "sync/replica.h"

#include <sqlite3.h>

#include <boost/json/parse.hpp>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// A prepared statement that finalises itself.
class Statement {
public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw ReplicaError(sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  // True while a row is there.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw ReplicaError(sqlite3_errmsg(db_));
    return false;
  }
  void run() {
    step();
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

std::string memberText(const json::object& object, const char* name) {
  const auto* value = object.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

} // namespace

Replica::Replica(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw ReplicaError("replica cannot be opened: " + message);
  }
  try {
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS checks (id TEXT PRIMARY KEY, record TEXT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS events (storeSeq INTEGER PRIMARY KEY, checkId TEXT NOT NULL, item TEXT NOT NULL);"
         "CREATE INDEX IF NOT EXISTS events_by_check ON events (checkId);"
         "PRAGMA user_version=1");
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

Replica::~Replica() { sqlite3_close(db_); }

void Replica::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw ReplicaError(message);
  }
}

template <class Work> void Replica::transaction(Work work) {
  exec("BEGIN IMMEDIATE");
  try {
    work();
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

ReplicaContents Replica::load() {
  ReplicaContents contents;
  Statement meta(db_, "SELECT key, value FROM meta");
  while (meta.step()) {
    if (meta.text(0) == "hubId") contents.hubId = meta.text(1);
    if (meta.text(0) == "cursor") contents.cursor = std::stoll(meta.text(1));
  }
  Statement checks(db_, "SELECT id, record FROM checks ORDER BY id");
  while (checks.step()) contents.checks.push_back({checks.text(0), checks.text(1)});
  return contents;
}

void Replica::save(const std::optional<std::string>& hubId, std::int64_t cursor, const std::vector<StoredCheck>& checks, const std::vector<FeedItem>& items) {
  transaction([&] {
    Statement putMeta(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    if (hubId) putMeta.bind(1, std::string("hubId")).bind(2, *hubId).run();
    Statement readCursor(db_, "SELECT value FROM meta WHERE key = 'cursor'");
    const std::int64_t stored = readCursor.step() ? std::stoll(readCursor.text(0)) : 0;
    if (cursor > stored) putMeta.bind(1, std::string("cursor")).bind(2, std::to_string(cursor)).run();
    Statement putCheck(db_, "INSERT OR REPLACE INTO checks (id, record) VALUES (?, ?)");
    for (const auto& check : checks) putCheck.bind(1, check.id).bind(2, check.json).run();
    Statement putEvent(db_, "INSERT OR REPLACE INTO events (storeSeq, checkId, item) VALUES (?, ?, ?)");
    for (const auto& item : items) {
      if (!item.event) continue;
      const std::string text = R"({"storeSeq":)" + std::to_string(item.storeSeq) + R"(,"event":)" + item.event->json() + "}";
      putEvent.bind(1, item.storeSeq).bind(2, item.event->envelope().checkId).bind(3, text).run();
    }
  });
}

void Replica::reset(const std::optional<std::string>& hubId) {
  transaction([&] {
    exec("DELETE FROM meta; DELETE FROM checks; DELETE FROM events");
    Statement putMeta(db_, "INSERT INTO meta (key, value) VALUES (?, ?)");
    if (hubId) putMeta.bind(1, std::string("hubId")).bind(2, *hubId).run();
    putMeta.bind(1, std::string("cursor")).bind(2, std::string("0")).run();
  });
}

int Replica::prune(const std::string& before) {
  int removed = 0;
  transaction([&] {
    std::vector<std::string> finished;
    Statement all(db_, "SELECT id, record FROM checks");
    while (all.step()) {
      boost::system::error_code ec;
      const auto record = json::parse(all.text(1), ec);
      if (ec || !record.is_object()) continue;
      const auto& check = record.get_object();
      const auto status = memberText(check, "status");
      const auto fulfillment = memberText(check, "fulfillmentStatus");
      auto at = memberText(check, "closedAt");
      if (at.empty()) at = memberText(check, "openedAt");
      const bool over = status == "CLOSED" || status == "VOIDED" || status == "EXPIRED";
      const bool inKitchen = fulfillment == "SENT" || fulfillment == "IN_PROGRESS";
      if (over && !inKitchen && !at.empty() && at < before) finished.push_back(all.text(0));
    }
    Statement dropCheck(db_, "DELETE FROM checks WHERE id = ?");
    Statement dropEvents(db_, "DELETE FROM events WHERE checkId = ?");
    for (const auto& id : finished) {
      dropCheck.bind(1, id).run();
      dropEvents.bind(1, id).run();
    }
    removed = static_cast<int>(finished.size());
  });
  return removed;
}

} // namespace kuvel::sync
