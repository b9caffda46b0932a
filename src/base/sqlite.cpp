/*
 * Wraps SQLite in RAII: SqliteDb owns one connection opened in WAL mode, and SqliteStatement
 * prepares against that connection's handle, binds, steps and finalises. Every failing call turns
 * SQLite's message into a SqliteError, and transaction() pairs BEGIN IMMEDIATE with COMMIT, or
 * with the private rollback() when the work throws.
 */
#include "base/sqlite.h"

#include <sqlite3.h>

namespace kuvel {

SqliteDb::SqliteDb(const std::filesystem::path& file) {
  // NOMUTEX opens the connection without SQLite's own locking, so one thread at a time may use it.
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // On failure the handle may still be set and carry the message, and it must still be closed; a
    // null handle means SQLite could not allocate one.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(file.string() + " cannot be opened: " + message);
  }
  try {
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

SqliteDb::~SqliteDb() { sqlite3_close(db_); }

void SqliteDb::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw SqliteError(message);
  }
}

// Its result is ignored and it cannot throw, so transaction() rethrows the work's own exception
// and not one from the rollback.
void SqliteDb::rollback() noexcept { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

SqliteStatement::SqliteStatement(SqliteDb& db, const char* sql) : db_(db.handle()) {
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw SqliteError(sqlite3_errmsg(db_));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away after binding; the
  // explicit length also keeps embedded zero bytes.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) throw SqliteError(sqlite3_errmsg(db_));
  return false;
}

void SqliteStatement::run() {
  while (step()) {
  }
  // Rows are thrown away; resetting and clearing leaves every parameter NULL until bound again.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string SqliteStatement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // A NULL column gives an empty string, and the byte count keeps embedded zeros.
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

} // namespace kuvel
