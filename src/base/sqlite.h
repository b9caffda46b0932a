#pragma once
// A thin SQLite 3 wrapper: a database handle with plain statements and transactions, and prepared
// statements that bind, step and finalise themselves. Failures throw SqliteError.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kuvel {

class SqliteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class SqliteDb {
public:
  // Opens or creates the file, in WAL mode.
  explicit SqliteDb(const std::filesystem::path& file);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void exec(const char* sql);

  // Runs `work` in one IMMEDIATE transaction; rolls back when it throws.
  template <class Work> void transaction(Work work) {
    exec("BEGIN IMMEDIATE");
    try {
      work();
    } catch (...) {
      rollback();
      throw;
    }
    exec("COMMIT");
  }

  sqlite3* handle() const { return db_; }

private:
  void rollback() noexcept;
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
  SqliteStatement(SqliteDb& db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& bind(int index, const std::string& text);
  SqliteStatement& bind(int index, std::int64_t value);
  // Steps once; true while a row is there.
  bool step();
  // Steps to the end, then makes the statement ready for new bindings.
  void run();

  std::string text(int column) const;
  std::int64_t integer(int column) const;

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

} // namespace kuvel
