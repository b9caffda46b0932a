/*
 * Manages the floor plan of areas and their tables in two tables created together by the
 * constructor, which adds a demo floor only when `createTables` returns true. `answer` routes GET
 * /v1/floor to `floor` and three POST paths to the savers. `saveArea` and `saveTable` upsert by
 * id: with no id a new one is made, and a supplied id must already exist or the answer is 404.
 * `addTables` adds a numbered run after checking every name first. Table names are unique within
 * an area only because `tableNameTaken` checks them; the schema has no such constraint.
 */
#include "devhub/services_floor.h"

#include "base/ids.h"
#include "devhub/answers.h"
#include "devhub/services_limits.h"

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Matches the 1–100 limit named in the message of the `count` check.
constexpr int kMaxTablesPerRun = 100;

void insertArea(SqliteDb& db, const std::string& id, const std::string& name, std::int64_t sortOrder) {
  SqliteStatement(db, "INSERT INTO floor_areas (id, name, sortOrder, isActive) VALUES (?, ?, ?, 1)").bind(1, id).bind(2, name).bind(3, sortOrder).run();
}

// Every table gets a fresh id from `newId`, so callers only choose its area, name, seats and
// order.
void insertTable(SqliteDb& db, const std::string& areaId, const std::string& name, std::int64_t seats, std::int64_t sortOrder) {
  SqliteStatement(db, "INSERT INTO floor_tables (id, areaId, name, seats, sortOrder, isActive) VALUES (?, ?, ?, ?, ?, 1)")
      .bind(1, newId())
      .bind(2, areaId)
      .bind(3, name)
      .bind(4, seats)
      .bind(5, sortOrder)
      .run();
}

// The demo has eight salon tables, where numbers 1–6 seat 4 and 7–8 seat 6, plus four garden
// tables of 4. Each table's sortOrder equals its number.
void addDemoFloor(SqliteDb& db) {
  const std::string salon = newId();
  const std::string garden = newId();
  insertArea(db, salon, "Salon", 1);
  insertArea(db, garden, "Bahçe", 2);
  for (int n = 1; n <= 8; ++n) insertTable(db, salon, "Masa " + std::to_string(n), n <= 6 ? 4 : 6, n);
  for (int n = 1; n <= 4; ++n) insertTable(db, garden, "Bahçe " + std::to_string(n), 4, n);
}

} // namespace

FloorArea::FloorArea(HubStore& store) : db_(store.db()) {
  db_.transaction([&] {
    const bool made = createTables(db_, "floor_areas", "CREATE TABLE IF NOT EXISTS floor_areas (id TEXT PRIMARY KEY, name TEXT NOT NULL, sortOrder INTEGER NOT NULL, isActive INTEGER NOT NULL);"
             "CREATE TABLE IF NOT EXISTS floor_tables (id TEXT PRIMARY KEY, areaId TEXT NOT NULL, name TEXT NOT NULL, seats INTEGER NOT NULL,"
             " sortOrder INTEGER NOT NULL, isActive INTEGER NOT NULL)");
    if (made) addDemoFloor(db_);
  });
}

std::optional<ServerResponse> FloorArea::answer(const Device&, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  if (path == "/v1/floor" && request.method == "GET") return floor();
  // Only /v1/floor answers GET; any other GET, or POST to an unknown path, returns nullopt.
  if (request.method != "POST") return std::nullopt;
  if (path == "/v1/floor/area") return saveArea(body);
  if (path == "/v1/floor/tables") return addTables(body);
  if (path == "/v1/floor/table") return saveTable(body);
  return std::nullopt;
}

ServerResponse FloorArea::floor() {
  json::array areas;
  SqliteStatement readAreas(db_, "SELECT id, name, sortOrder, isActive FROM floor_areas ORDER BY sortOrder, name");
  while (readAreas.step())
    areas.push_back({{"id", readAreas.text(0)}, {"name", readAreas.text(1)}, {"sortOrder", readAreas.integer(2)}, {"isActive", readAreas.integer(3) != 0}});
  json::array tables;
  // Tables are grouped by the area's id, not by the area's sortOrder.
  SqliteStatement readTables(db_, "SELECT id, areaId, name, seats, sortOrder, isActive FROM floor_tables ORDER BY areaId, sortOrder, name");
  while (readTables.step())
    tables.push_back({{"id", readTables.text(0)},
                      {"areaId", readTables.text(1)},
                      {"name", readTables.text(2)},
                      {"seats", readTables.integer(3)},
                      {"sortOrder", readTables.integer(4)},
                      {"isActive", readTables.integer(5) != 0}});
  return jsonAnswer(200, json::object{{"areas", std::move(areas)}, {"tables", std::move(tables)}});
}

bool FloorArea::areaExists(const std::string& id) {
  SqliteStatement read(db_, "SELECT 1 FROM floor_areas WHERE id = ?");
  read.bind(1, id);
  return read.step();
}

// `exceptId` leaves out the row being saved, so an edited table can keep its own name. `addTables`
// passes an empty one because its rows do not exist yet.
bool FloorArea::tableNameTaken(const std::string& areaId, const std::string& name, const std::string& exceptId) {
  SqliteStatement read(db_, "SELECT 1 FROM floor_tables WHERE areaId = ? AND name = ? AND id <> ?");
  read.bind(1, areaId).bind(2, name).bind(3, exceptId);
  return read.step();
}

ServerResponse FloorArea::saveArea(const json::value& body) {
  BodyFields fields(body);
  const auto id = fields.optionalText("id", 1, 64, Trim::no, "Bölüm numarası geçersiz");
  const auto name = fields.text("name", 1, 40, Trim::yes, "Bölüm adı 1–40 karakter olmalı");
  const auto sortOrder = fields.optionalInteger("sortOrder", 0, 9999, "Sıra 0–9999 olmalı");
  const auto isActive = fields.optionalBoolean("isActive", "Etkin alanı evet/hayır olmalı");
  if (!fields.ok()) return fields.refusal();
  // A supplied id can only update an existing area; a client cannot choose the id of a new area.
  if (id && !areaExists(*id)) return refusal(404, "NOT_FOUND", "Bölüm bulunamadı");
  const std::string areaId = id.value_or(newId());
  // The conflict branch is reached only for an id that `areaExists` found.
  SqliteStatement(db_, "INSERT INTO floor_areas (id, name, sortOrder, isActive) VALUES (?, ?, ?, ?)"
                       " ON CONFLICT (id) DO UPDATE SET name = excluded.name, sortOrder = excluded.sortOrder, isActive = excluded.isActive")
      .bind(1, areaId)
      .bind(2, name)
      .bind(3, sortOrder.value_or(0))
      .bind(4, std::int64_t{isActive.value_or(true)})
      .run();
  return jsonAnswer(200, json::object{{"ok", true}, {"id", areaId}});
}

ServerResponse FloorArea::addTables(const json::value& body) {
  BodyFields fields(body);
  const auto areaId = fields.text("areaId", 1, 64, Trim::no, "Bölüm seçin");
  // The prefix is not trimmed: "Masa " with from 1 gives "Masa 1".
  const auto prefix = fields.optionalText("prefix", 0, 20, Trim::no, "Önek en çok 20 karakter olmalı").value_or("");
  const auto from = fields.integer("from", 0, 9999, "İlk numara 0–9999 olmalı");
  const auto count = fields.integer("count", 1, kMaxTablesPerRun, "Masa sayısı 1–100 olmalı");
  const auto seats = fields.optionalInteger("seats", 1, 50, "Kişi sayısı 1–50 olmalı").value_or(4);
  if (!fields.ok()) return fields.refusal();
  if (!areaExists(areaId)) return refusal(404, "NOT_FOUND", "Bölüm bulunamadı");
  std::vector<std::string> names;
  // from 5, count 3 and prefix "A" give "A5", "A6" and "A7". Numbers in one run are distinct, so
  // clashes come only from existing tables.
  for (std::int64_t n = from; n < from + count; ++n) {
    names.push_back(prefix + std::to_string(n));
    // The first clash refuses the whole run before anything is inserted.
    if (tableNameTaken(areaId, names.back(), "")) return refusal(409, "TABLE_EXISTS", "Bu bölümde " + names.back() + " adlı masa zaten var");
  }
  // New tables follow the area's highest sortOrder: with a maximum of 8, a run of three gets 9, 10
  // and 11. An empty area starts at 1.
  SqliteStatement last(db_, "SELECT COALESCE(MAX(sortOrder), 0) FROM floor_tables WHERE areaId = ?");
  last.bind(1, areaId);
  std::int64_t sortOrder = last.step() ? last.integer(0) : 0;
  db_.transaction([&] {
    for (const auto& name : names) insertTable(db_, areaId, name, seats, ++sortOrder);
  });
  return jsonAnswer(200, json::object{{"ok", true}, {"added", names.size()}});
}

ServerResponse FloorArea::saveTable(const json::value& body) {
  BodyFields fields(body);
  const auto id = fields.optionalText("id", 1, 64, Trim::no, "Masa numarası geçersiz");
  const auto areaId = fields.text("areaId", 1, 64, Trim::no, "Bölüm seçin");
  const auto name = fields.text("name", 1, 40, Trim::yes, "Masa adı 1–40 karakter olmalı");
  const auto seats = fields.optionalInteger("seats", 1, 50, "Kişi sayısı 1–50 olmalı").value_or(4);
  const auto sortOrder = fields.optionalInteger("sortOrder", 0, 9999, "Sıra 0–9999 olmalı");
  const auto isActive = fields.optionalBoolean("isActive", "Etkin alanı evet/hayır olmalı");
  if (!fields.ok()) return fields.refusal();
  // The area is required on edits too; the upsert writes it, so changing it moves the table.
  if (!areaExists(areaId)) return refusal(404, "NOT_FOUND", "Bölüm bulunamadı");
  if (id) {
    SqliteStatement known(db_, "SELECT 1 FROM floor_tables WHERE id = ?");
    known.bind(1, *id);
    // The table id is looked up in every area, not just the one supplied.
    if (!known.step()) return refusal(404, "NOT_FOUND", "Masa bulunamadı");
  }
  const std::string tableId = id.value_or(newId());
  // The name must be free in the target area, ignoring the table's own row.
  if (tableNameTaken(areaId, name, tableId)) return refusal(409, "TABLE_EXISTS", "Bu bölümde " + name + " adlı masa zaten var");
  SqliteStatement(db_, "INSERT INTO floor_tables (id, areaId, name, seats, sortOrder, isActive) VALUES (?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT (id) DO UPDATE SET areaId = excluded.areaId, name = excluded.name, seats = excluded.seats,"
                       " sortOrder = excluded.sortOrder, isActive = excluded.isActive")
      .bind(1, tableId)
      .bind(2, areaId)
      .bind(3, name)
      .bind(4, seats)
      .bind(5, sortOrder.value_or(0))
      .bind(6, std::int64_t{isActive.value_or(true)})
      .run();
  return jsonAnswer(200, json::object{{"ok", true}, {"id", tableId}});
}

} // namespace kuvel::devhub
