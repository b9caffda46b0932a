/*
 * Keeps the store's printing setup in five SQLite tables: printers, kitchen stations,
 * kitchen-group routes, store templates and recorded print jobs. The constructor creates these
 * tables and seeds them once from the catalogue. The free lookup functions resolve which active
 * printer serves a device or a station for the other areas. answer dispatches each printing route
 * to one handler that validates the JSON body before it writes. Templates resolve in layers: a row
 * in printing_templates wins over the brand template read from the catalogue package. Print jobs
 * are only recorded, keyed so that a repeated key is ignored.
 */
#include "devhub/services_printing.h"

#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include "base/base64.h"
#include "base/ids.h"
#include "base/instant.h"
#include "base/turkish_text.h"
#include "catalog/catalog.h"
#include "printing/escpos.h"
#include "printing/print_doc.h"
#include "printing/render_slip.h"
#include "printing/slip_template.h"

#include <boost/json/parse.hpp>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Column order shared by every printer query; printerFromRow and setup read these columns by
// position, so reordering this list means changing both.
constexpr const char* printerColumns = "id, name, peripheralType, host, port, paperWidthMm, codepage, codepageNumber, deviceId, isActive";

// Maps empty column text to JSON null, so optional text columns come out as null rather than "".
json::value nullableText(const SqliteStatement& row, int column) {
  auto text = row.text(column);
  return text.empty() ? json::value(nullptr) : json::value(text);
}

// Builds only the id, name and print geometry; host, port, type and device are not carried into
// HubPrinter.
HubPrinter printerFromRow(const SqliteStatement& row) {
  HubPrinter printer{row.text(0), row.text(1), {}};
  printer.target.paperWidthMm = static_cast<int>(row.integer(5));
  printer.target.codepage = printing::codePageFromName(row.text(6));
  // codepageNumber stays unset unless column 7 reads as non-empty text; otherwise the integer is
  // narrowed to a byte, and savePrinter only lets 0–255 in.
  if (!row.text(7).empty()) printer.target.codepageNumber = static_cast<std::uint8_t>(row.integer(7));
  return printer;
}

// Runs a one-parameter printer query and takes the first row only, so the caller's ORDER BY
// decides which printer wins.
std::optional<HubPrinter> firstPrinter(SqliteDb& db, const std::string& sql, const std::string& value) {
  SqliteStatement read(db, sql.c_str());
  read.bind(1, value);
  if (!read.step()) return std::nullopt;
  return printerFromRow(read);
}

// True when the one-parameter query yields at least one row.
bool exists(SqliteDb& db, const char* sql, const std::string& id) {
  SqliteStatement read(db, sql);
  read.bind(1, id);
  return read.step();
}

// Dotted IPv4, as printers on the store network are addressed.
bool isIpv4(std::string_view text) {
  int parts = 0;
  std::size_t at = 0;
  // The condition uses <= so the piece after the final dot is still examined; after the last
  // piece, at becomes size()+1 and the loop stops.
  while (at <= text.size()) {
    const auto end = std::min(text.find('.', at), text.size());
    const auto part = text.substr(at, end - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    at = end + 1;
  }
  return parts == 4;
}

// Exactly 58, 72 or 80; a missing value or any other number is refused.
bool isPaperWidth(const json::value* value) {
  return fields::isInt(value, 58, 58) || fields::isInt(value, 72, 72) || fields::isInt(value, 80, 80);
}

std::string trimmedText(const json::value& body, const char* name) { return std::string(trimmed(textOf(body, name))); }

// Seeding needs a readable catalogue; without one, the new tables stay empty and even the demo
// printers are skipped.
void seedFromCatalogue(SqliteDb& db, HubStore& store) {
  const auto package = store.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  if (!catalog) return;
  // Stations get sortOrder 1, 2, 3… in catalogue order. The catalogue's default station becomes
  // the EXPO station and all others are PREP.
  std::int64_t order = 0;
  for (const auto& [id, name] : catalog->stationNames) {
    SqliteStatement(db, "INSERT INTO printing_stations (id, name, stationType, outputMode, readyOnPrint, sortOrder) VALUES (?, ?, ?, 'BOTH', 0, ?)")
        .bind(1, id)
        .bind(2, name)
        .bind(3, std::string(catalog->defaultStationId == id ? "EXPO" : "PREP"))
        .bind(4, ++order)
        .run();
  }
  // Each catalogue route code becomes a group named by its own code. A station id of "-" is stored
  // as NONE, which setup reports as notSent.
  for (const auto& [code, stationId] : catalog->stationRoutes) {
    SqliteStatement insert(db, "INSERT INTO printing_routes (id, name, target) VALUES (?, ?, ?)");
    insert.bind(1, code).bind(2, code).bind(3, stationId == "-" ? std::string("NONE") : stationId);
    insert.run();
  }
  // Demo printers on the store network: a shared receipt printer, and the kitchen's.
  db.exec("INSERT INTO printing_printers (id, name, peripheralType, host, port, paperWidthMm, codepage, codepageNumber, deviceId, isActive) VALUES"
          " ('demo-printer-receipt', 'Kasa yazıcısı', 'RECEIPT_PRINTER', '192.168.1.50', 9100, 80, 'cp857', NULL, NULL, 1),"
          " ('demo-printer-kitchen', 'Mutfak yazıcısı', 'KITCHEN_PRINTER', '192.168.1.51', 9100, 80, 'cp857', NULL, NULL, 1)");
  // When the catalogue has a MUTFAK route, its target station takes the demo kitchen printer as
  // primary. This has to run after the demo printers are inserted.
  if (const auto kitchen = catalog->stationRoutes.find("MUTFAK"); kitchen != catalog->stationRoutes.end()) {
    SqliteStatement(db, "UPDATE printing_stations SET primaryPrinterId = 'demo-printer-kitchen' WHERE id = ?").bind(1, kitchen->second).run();
  }
}

} // namespace

// Inactive printers are treated as absent, so callers fall back as if the id were unknown.
std::optional<HubPrinter> activePrinter(SqliteDb& db, const std::string& printerId) {
  return firstPrinter(db, std::string("SELECT ") + printerColumns + " FROM printing_printers WHERE id = ? AND isActive = 1", printerId);
}

// When several active receipt printers name the same device, the first by name is used. Kitchen
// printers are never returned here.
std::optional<HubPrinter> printerOfDevice(SqliteDb& db, const std::string& deviceId) {
  return firstPrinter(db,
                      std::string("SELECT ") + printerColumns +
                          " FROM printing_printers WHERE deviceId = ? AND isActive = 1 AND peripheralType = 'RECEIPT_PRINTER' ORDER BY name LIMIT 1",
                      deviceId);
}

// Returns nothing for an unknown station. Otherwise the primary is tried first, then the fallback;
// an empty id or an inactive printer is skipped.
std::optional<HubPrinter> printerOfStation(SqliteDb& db, const std::string& stationId) {
  SqliteStatement read(db, "SELECT primaryPrinterId, fallbackPrinterId FROM printing_stations WHERE id = ?");
  read.bind(1, stationId);
  if (!read.step()) return std::nullopt;
  for (int column : {0, 1}) {
    if (const auto id = read.text(column); !id.empty()) {
      if (auto printer = activePrinter(db, id)) return printer;
    }
  }
  return std::nullopt;
}

// A missing package or unparsable catalogue JSON is passed on as null, so readStorePrinting still
// yields its defaults.
printing::StorePrinting storePrinting(HubStore& store) {
  const auto package = store.catalogPackage();
  boost::system::error_code ec;
  const auto catalogue = package ? json::parse(package->body, ec) : json::value(nullptr);
  auto printing = printing::readStorePrinting(ec ? json::value(nullptr) : catalogue);
  SqliteStatement read(store.db(), "SELECT templateType, body FROM printing_templates");
  while (read.step()) {
    // Store template rows overwrite the catalogue's entry of the same type. Rows whose
    // templateType does not parse as a SlipType are ignored.
    if (const auto type = parseEnum<printing::SlipType>(read.text(0))) printing.templates[*type] = read.text(1);
  }
  return printing;
}

// The raw bytes are stored base64-encoded, while length keeps the raw byte count.
bool recordPrintJob(SqliteDb& db, const std::string& key, const std::string& deviceId, const std::string& label,
                    const std::optional<std::string>& printerId, const printing::Bytes& bytes, TimePoint at) {
  // INSERT OR IGNORE on the primary-key column key makes a repeated key a no-op, and changes()
  // then reads 0.
  SqliteStatement insert(db, "INSERT OR IGNORE INTO print_jobs (key, deviceId, label, printerId, bytes, length, createdAt) VALUES (?, ?, ?, ?, ?, ?, ?)");
  insert.bind(1, key).bind(2, deviceId).bind(3, label).bind(5, base64Encode(bytes)).bind(6, static_cast<std::int64_t>(bytes.size())).bind(7, formatInstant(at));
  // When no printer is given, parameter 4 stays unbound and SQLite stores NULL.
  if (printerId) insert.bind(4, *printerId);
  insert.run();
  SqliteStatement changed(db, "SELECT changes()");
  return changed.step() && changed.integer(0) > 0;
}

// Only printing_stations is probed; if it exists, the other four tables are assumed to exist and
// nothing is created or seeded.
PrintingSetupArea::PrintingSetupArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {
  auto& db = store_.db();
  SqliteStatement made(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'printing_stations'");
  if (made.step() && made.integer(0) > 0) return;
  // Creation and seeding run in one transaction, so a failed seed leaves no half-made tables.
  db.transaction([&] {
    db.exec("CREATE TABLE printing_printers (id TEXT PRIMARY KEY, name TEXT NOT NULL, peripheralType TEXT NOT NULL, host TEXT NOT NULL,"
            " port INTEGER NOT NULL, paperWidthMm INTEGER NOT NULL, codepage TEXT NOT NULL, codepageNumber INTEGER, deviceId TEXT, isActive INTEGER NOT NULL);"
            "CREATE TABLE printing_stations (id TEXT PRIMARY KEY, name TEXT NOT NULL, stationType TEXT NOT NULL, outputMode TEXT NOT NULL,"
            " readyOnPrint INTEGER NOT NULL, primaryPrinterId TEXT, fallbackPrinterId TEXT, sortOrder INTEGER NOT NULL);"
            "CREATE TABLE printing_routes (id TEXT PRIMARY KEY, name TEXT NOT NULL, target TEXT);"
            "CREATE TABLE printing_templates (templateType TEXT PRIMARY KEY, body TEXT NOT NULL);"
            "CREATE TABLE print_jobs (key TEXT PRIMARY KEY, deviceId TEXT NOT NULL, label TEXT NOT NULL, printerId TEXT, bytes TEXT NOT NULL,"
            " length INTEGER NOT NULL, createdAt TEXT NOT NULL)");
    seedFromCatalogue(db, store_);
  });
}

// Returns nullopt for any method or path it does not own, so the request can be tried elsewhere; a
// GET and a POST to /v1/printing/templates reach different handlers.
std::optional<ServerResponse> PrintingSetupArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  if (request.method == "GET") {
    if (path == "/v1/printing/setup") return setup();
    if (path == "/v1/printing/templates") return templates();
    return std::nullopt;
  }
  if (request.method != "POST") return std::nullopt;
  if (path == "/v1/printing/printers") return savePrinter(body);
  if (path == "/v1/printing/stations") return assignStationPrinters(body);
  if (path == "/v1/printing/station") return saveStation(body);
  if (path == "/v1/printing/station/remove") return removeStation(body);
  if (path == "/v1/printing/route") return routeGroup(body);
  if (path == "/v1/printing/charset-test") return charsetTest(device, body);
  if (path == "/v1/printing/templates") return saveTemplate(body);
  return std::nullopt;
}

// Returns the whole setup in one answer: printers, stations with the routes that target them,
// routes and devices.
ServerResponse PrintingSetupArea::setup() {
  auto& db = store_.db();
  json::array printers;
  SqliteStatement readPrinters(db, (std::string("SELECT ") + printerColumns + " FROM printing_printers ORDER BY name, id").c_str());
  while (readPrinters.step()) {
    const auto& r = readPrinters;
    printers.push_back({{"id", r.text(0)}, {"name", r.text(1)}, {"peripheralType", r.text(2)}, {"host", r.text(3)}, {"port", r.integer(4)},
                        {"paperWidthMm", r.integer(5)}, {"codepage", r.text(6)}, {"codepageNumber", r.text(7).empty() ? json::value(nullptr) : json::value(r.integer(7))},
                        {"deviceId", nullableText(r, 8)}, {"isActive", r.integer(9) != 0}});
  }
  json::array stations;
  // Stations come in sortOrder, which saveStation keeps by appending new stations at MAX+1.
  SqliteStatement readStations(db, "SELECT id, name, stationType, outputMode, readyOnPrint, primaryPrinterId, fallbackPrinterId FROM printing_stations ORDER BY sortOrder");
  while (readStations.step()) {
    const auto& r = readStations;
    json::array routeIds;
    // One extra query per station collects the route ids whose target is that station.
    SqliteStatement routesOf(db, "SELECT id FROM printing_routes WHERE target = ? ORDER BY id");
    routesOf.bind(1, r.text(0));
    while (routesOf.step()) routeIds.emplace_back(routesOf.text(0));
    stations.push_back({{"id", r.text(0)}, {"name", r.text(1)}, {"stationType", r.text(2)}, {"routeIds", std::move(routeIds)}, {"outputMode", r.text(3)},
                        {"readyOnPrint", r.integer(4) != 0}, {"primaryPrinterId", nullableText(r, 5)}, {"fallbackPrinterId", nullableText(r, 6)}});
  }
  json::array routes;
  SqliteStatement readRoutes(db, "SELECT id, name, target FROM printing_routes ORDER BY name, id");
  while (readRoutes.step()) {
    const auto target = readRoutes.text(2);
    // A NULL target (read as empty) and NONE both report no stationId. Only NONE sets notSent,
    // which tells a group that is never sent apart from one that is merely unassigned.
    routes.push_back({{"id", readRoutes.text(0)}, {"name", readRoutes.text(1)}, {"stationId", target.empty() || target == "NONE" ? json::value(nullptr) : json::value(target)},
                      {"notSent", target == "NONE"}});
  }
  json::array devices;
  SqliteStatement readDevices(db, "SELECT deviceId, name FROM devices ORDER BY name, deviceId");
  while (readDevices.step()) devices.push_back({{"id", readDevices.text(0)}, {"name", readDevices.text(1)}});
  return jsonAnswer(200, json::object{{"printers", std::move(printers)}, {"stations", std::move(stations)}, {"routes", std::move(routes)}, {"devices", std::move(devices)}});
}

// Creates a printer when printer.id is absent; otherwise it replaces the existing row. Every field
// is validated before anything is written.
ServerResponse PrintingSetupArea::savePrinter(const json::value& body) {
  const auto* printer = fields::member(body, "printer");
  if (!printer || !printer->is_object()) return refusal(400, "BAD_REQUEST", "Yazıcı bilgisi gerekli.");
  const auto& p = *printer;
  auto& db = store_.db();
  const auto* id = fields::member(p, "id");
  // A present id must be 1–64 characters and already stored; an unknown id is refused with 404
  // rather than used to create a new printer.
  if (!fields::absent(id) && (!fields::isText(id, 1, 64) || !exists(db, "SELECT 1 FROM printing_printers WHERE id = ?", textOf(p, "id")))) {
    return refusal(404, "NOT_FOUND", "Yazıcı bulunamadı.");
  }
  const auto name = trimmedText(p, "name");
  const auto host = trimmedText(p, "host");
  const auto* port = fields::member(p, "port");
  const auto* paper = fields::member(p, "paperWidthMm");
  const auto* codepage = fields::member(p, "codepage");
  const auto* number = fields::member(p, "codepageNumber");
  const auto* deviceId = fields::member(p, "deviceId");
  const auto* active = fields::member(p, "isActive");
  const bool kitchen = textOf(p, "peripheralType") == "KITCHEN_PRINTER";
  // The name is trimmed first and its length counted in characters, not bytes.
  if (name.empty() || characterCount(name) > 60) return refusal(400, "BAD_REQUEST", "Yazıcı adı 1–60 karakter olmalı.");
  if (!fields::isOneOf(fields::member(p, "peripheralType"), {"RECEIPT_PRINTER", "KITCHEN_PRINTER"})) return refusal(400, "BAD_REQUEST", "Yazıcı türü fiş ya da mutfak olmalı.");
  if (!isIpv4(host)) return refusal(400, "BAD_REQUEST", "Yazıcının IP adresini yazın (ör. 192.168.1.50).");
  if (!fields::absent(port) && !fields::isInt(port, 1, 65535)) return refusal(400, "BAD_REQUEST", "Port 1–65535 arasında olmalı.");
  if (!isPaperWidth(paper)) return refusal(400, "BAD_REQUEST", "Kâğıt genişliği 58, 72 ya da 80 mm olmalı.");
  if (!fields::absent(codepage) && !fields::isOneOf(codepage, {"cp857", "cp1254"})) return refusal(400, "BAD_REQUEST", "Kod sayfası cp857 ya da cp1254 olmalı.");
  if (!fields::absent(number) && !fields::isInt(number, 0, 255)) return refusal(400, "BAD_REQUEST", "Kod sayfası numarası 0–255 arasında olmalı.");
  if (!fields::absent(active) && !fields::isBool(active)) return refusal(400, "BAD_REQUEST", "isActive doğru ya da yanlış olmalı.");
  // A device id is checked even for kitchen printers, though only receipt printers store it.
  if (!fields::absent(deviceId) && (!deviceId->is_string() || !store_.device(textOf(p, "deviceId")))) return refusal(400, "BAD_REQUEST", "Yazıcının cihazı bulunamadı.");

  // Writes the whole row with INSERT OR REPLACE, so an update must resend every field; omitted
  // ones fall back to defaults. For example, an update without codepageNumber leaves it NULL, and
  // one without isActive makes the printer active.
  const auto printerId = fields::absent(id) ? newId() : textOf(p, "id");
  SqliteStatement write(db, "INSERT OR REPLACE INTO printing_printers (id, name, peripheralType, host, port, paperWidthMm, codepage, codepageNumber, deviceId, isActive)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  write.bind(1, printerId).bind(2, name).bind(3, textOf(p, "peripheralType")).bind(4, host);
  // The port defaults to 9100. Paper width can be read directly because isPaperWidth already
  // required it.
  write.bind(5, fields::absent(port) ? std::int64_t{9100} : port->to_number<std::int64_t>()).bind(6, paper->to_number<std::int64_t>());
  write.bind(7, fields::absent(codepage) ? std::string("cp857") : textOf(p, "codepage"));
  if (!fields::absent(number)) write.bind(8, number->to_number<std::int64_t>());
  // Only a receipt printer belongs to one device; kitchen printers serve stations.
  if (!kitchen && !fields::absent(deviceId)) write.bind(9, textOf(p, "deviceId"));
  // Absent isActive counts as true.
  write.bind(10, std::int64_t{fields::absent(active) || active->get_bool()});
  write.run();
  return jsonAnswer(200, json::object{{"id", printerId}});
}

// Sets both of a station's printers at once: an absent field clears that slot, and a body with
// neither clears both.
ServerResponse PrintingSetupArea::assignStationPrinters(const json::value& body) {
  auto& db = store_.db();
  const auto stationId = textOf(body, "stationId");
  if (!exists(db, "SELECT 1 FROM printing_stations WHERE id = ?", stationId)) return refusal(404, "NOT_FOUND", "İstasyon bulunamadı.");
  const auto* primary = fields::member(body, "primaryPrinterId");
  const auto* fallback = fields::member(body, "fallbackPrinterId");
  // A given id must be a string naming a stored printer. Inactive printers are accepted here, and
  // printerOfStation skips them later.
  for (const auto* chosen : {primary, fallback}) {
    if (!fields::absent(chosen) && (!chosen->is_string() || !exists(db, "SELECT 1 FROM printing_printers WHERE id = ?", std::string(chosen->get_string())))) {
      return refusal(400, "BAD_REQUEST", "Seçilen yazıcı bulunamadı.");
    }
  }
  if (fields::absent(primary) && !fields::absent(fallback)) return refusal(400, "BAD_REQUEST", "Yedek yazıcı için önce ana yazıcı seçin.");
  // The primary is known to be present at this point, because the rule above refuses a fallback
  // without one.
  if (!fields::absent(fallback) && fallback->get_string() == primary->get_string()) return refusal(400, "BAD_REQUEST", "Yedek yazıcı ana yazıcıdan farklı olmalı.");
  SqliteStatement write(db, "UPDATE printing_stations SET primaryPrinterId = ?, fallbackPrinterId = ? WHERE id = ?");
  if (!fields::absent(primary)) write.bind(1, std::string(primary->get_string()));
  if (!fields::absent(fallback)) write.bind(2, std::string(fallback->get_string()));
  write.bind(3, stationId).run();
  return jsonAnswer(200, json::object{{"ok", true}});
}

// Creates a station when id is absent; otherwise it updates the existing one. routeIds is required
// and lists the full set of groups the station should own, so an empty array releases them all.
ServerResponse PrintingSetupArea::saveStation(const json::value& body) {
  auto& db = store_.db();
  const auto* id = fields::member(body, "id");
  const bool isNew = fields::absent(id);
  if (!isNew && (!id->is_string() || !exists(db, "SELECT 1 FROM printing_stations WHERE id = ?", textOf(body, "id")))) {
    return refusal(404, "NOT_FOUND", "İstasyon bulunamadı.");
  }
  const auto name = trimmedText(body, "name");
  const auto* routeIds = fields::member(body, "routeIds");
  const auto* mode = fields::member(body, "outputMode");
  const auto* readyOnPrint = fields::member(body, "readyOnPrint");
  if (characterCount(name) < 2 || characterCount(name) > 40) return refusal(400, "BAD_REQUEST", "İstasyon adı 2–40 karakter olmalı.");
  if (!fields::isOneOf(fields::member(body, "stationType"), {"PREP", "EXPO"})) return refusal(400, "BAD_REQUEST", "İstasyon türü hazırlık ya da teslim olmalı.");
  if (!fields::absent(mode) && !fields::isOneOf(mode, {"BOTH", "SCREEN", "PRINTER"})) return refusal(400, "BAD_REQUEST", "Çıkış şekli ekran, yazıcı ya da ikisi olmalı.");
  if (!fields::absent(readyOnPrint) && !fields::isBool(readyOnPrint)) return refusal(400, "BAD_REQUEST", "readyOnPrint doğru ya da yanlış olmalı.");
  if (!routeIds || !routeIds->is_array()) return refusal(400, "BAD_REQUEST", "Mutfak grupları bir liste olmalı.");
  // Every listed group is checked before the transaction starts, so a bad id refuses the request
  // with nothing written.
  for (const auto& route : routeIds->get_array()) {
    if (!route.is_string() || !exists(db, "SELECT 1 FROM printing_routes WHERE id = ?", std::string(route.get_string()))) {
      return refusal(400, "BAD_REQUEST", "Mutfak grubu bulunamadı.");
    }
  }
  const auto stationId = isNew ? newId() : textOf(body, "id");
  db.transaction([&] {
    if (isNew) {
      // A new row is inserted with placeholder values and then filled by the same updates an edit
      // uses. Its sortOrder is one past the largest, or 1 when there are no stations yet.
      SqliteStatement(db, "INSERT INTO printing_stations (id, name, stationType, outputMode, readyOnPrint, sortOrder)"
                          " VALUES (?, '', '', 'BOTH', 0, (SELECT COALESCE(MAX(sortOrder), 0) + 1 FROM printing_stations))")
          .bind(1, stationId)
          .run();
    }
    SqliteStatement(db, "UPDATE printing_stations SET name = ?, stationType = ? WHERE id = ?").bind(1, name).bind(2, textOf(body, "stationType")).bind(3, stationId).run();
    if (!fields::absent(mode)) SqliteStatement(db, "UPDATE printing_stations SET outputMode = ? WHERE id = ?").bind(1, textOf(body, "outputMode")).bind(2, stationId).run();
    if (!fields::absent(readyOnPrint)) {
      SqliteStatement(db, "UPDATE printing_stations SET readyOnPrint = ? WHERE id = ?").bind(1, std::int64_t{readyOnPrint->get_bool()}).bind(2, stationId).run();
    }
    // The listed groups now fall to this station; groups it no longer lists go to the delivery station.
    SqliteStatement(db, "UPDATE printing_routes SET target = NULL WHERE target = ?").bind(1, stationId).run();
    // A listed group that another station held is moved here, which drops it from that station.
    for (const auto& route : routeIds->get_array()) {
      SqliteStatement(db, "UPDATE printing_routes SET target = ? WHERE id = ?").bind(1, stationId).bind(2, std::string(route.get_string())).run();
    }
  });
  return jsonAnswer(200, json::object{{"id", stationId}});
}

// Groups routed to the station are set to NULL before the row is deleted, so no route keeps
// pointing at a missing station. Groups marked NONE are untouched.
ServerResponse PrintingSetupArea::removeStation(const json::value& body) {
  auto& db = store_.db();
  const auto id = textOf(body, "id");
  if (!exists(db, "SELECT 1 FROM printing_stations WHERE id = ?", id)) return refusal(404, "NOT_FOUND", "İstasyon bulunamadı.");
  db.transaction([&] {
    SqliteStatement(db, "UPDATE printing_routes SET target = NULL WHERE target = ?").bind(1, id).run();
    SqliteStatement(db, "DELETE FROM printing_stations WHERE id = ?").bind(1, id).run();
  });
  return jsonAnswer(200, json::object{{"ok", true}});
}

ServerResponse PrintingSetupArea::routeGroup(const json::value& body) {
  auto& db = store_.db();
  const auto routeId = textOf(body, "routeId");
  if (!exists(db, "SELECT 1 FROM printing_routes WHERE id = ?", routeId)) return refusal(404, "NOT_FOUND", "Mutfak grubu bulunamadı.");
  const auto* target = fields::member(body, "target");
  // target must be present: null clears the route, "NONE" marks the group as not sent, and any
  // other string must name a stored station.
  if (!target || !(target->is_null() || target->is_string())) return refusal(400, "BAD_REQUEST", "Hedef bir istasyon, NONE ya da boş olmalı.");
  if (target->is_string() && target->get_string() != "NONE" && !exists(db, "SELECT 1 FROM printing_stations WHERE id = ?", std::string(target->get_string()))) {
    return refusal(400, "BAD_REQUEST", "İstasyon bulunamadı.");
  }
  SqliteStatement write(db, "UPDATE printing_routes SET target = ? WHERE id = ?");
  // For a null target, parameter 1 stays unbound, which writes NULL.
  if (target->is_string()) write.bind(1, std::string(target->get_string()));
  write.bind(2, routeId).run();
  return jsonAnswer(200, json::object{{"ok", true}});
}

// The test page is rendered and kept as a print job; the development hub sends nothing beyond loopback.
ServerResponse PrintingSetupArea::charsetTest(const Device& device, const json::value& body) {
  const auto* paper = fields::member(body, "paperWidthMm");
  if (!isIpv4(trimmedText(body, "host"))) return refusal(400, "BAD_REQUEST", "Yazıcının IP adresini yazın (ör. 192.168.1.50).");
  if (!fields::isInt(fields::member(body, "port"), 1, 65535)) return refusal(400, "BAD_REQUEST", "Port 1–65535 arasında olmalı.");
  if (!isPaperWidth(paper)) return refusal(400, "BAD_REQUEST", "Kâğıt genişliği 58, 72 ya da 80 mm olmalı.");
  // Unlike savePrinter, the port is required here. The page width comes from the paper width, and
  // nothing about the tested printer is saved.
  const auto page = printing::charsetTestPage(printing::columnsForPaper(paper->to_number<double>()));
  // The job gets a fresh key, so the insert cannot collide and the result is ignored. It has no
  // printer id and is recorded under the requesting device.
  recordPrintJob(store_.db(), newId(), device.deviceId, "Türkçe karakter testi " + trimmedText(body, "host"), std::nullopt, page, clock_.now());
  return jsonAnswer(200, json::object{{"ok", true}});
}

// Lists one entry per slip type. The store's own body is marked STORE; otherwise the body is the
// brand's template, marked BRAND.
ServerResponse PrintingSetupArea::templates() {
  std::map<printing::SlipType, std::string> own;
  SqliteStatement read(store_.db(), "SELECT templateType, body FROM printing_templates");
  while (read.step()) {
    if (const auto type = parseEnum<printing::SlipType>(read.text(0))) own[*type] = read.text(1);
  }
  // Store rows are erased from the merged printing so slipTemplate falls through to the brand's
  // version. Without this, every type the store overrides would report its own body as the brand
  // one.
  const auto brand = [&] {
    auto printing = storePrinting(store_);
    for (const auto& [type, text] : own) printing.templates.erase(type);
    return printing;
  }();
  json::array list;
  for (const auto type : printing::slipTypes) {
    const auto mine = own.find(type);
    list.push_back({{"templateType", enumName(type)},
                    {"body", mine != own.end() ? mine->second : std::string(printing::slipTemplate(brand, type))},
                    {"source", mine != own.end() ? "STORE" : "BRAND"}});
  }
  return jsonAnswer(200, json::object{{"templates", std::move(list)}});
}

ServerResponse PrintingSetupArea::saveTemplate(const json::value& body) {
  const auto type = parseEnum<printing::SlipType>(textOf(body, "templateType"));
  const auto* text = fields::member(body, "body");
  // The body must be present and either a string or null.
  if (!type || !text || !(text->is_null() || text->is_string())) return refusal(400, "BAD_REQUEST", "Fiş türü ve tasarım metni gerekli.");
  auto& db = store_.db();
  // A null body deletes the store's template, so templates() then shows the brand version again.
  if (text->is_null()) {
    SqliteStatement(db, "DELETE FROM printing_templates WHERE templateType = ?").bind(1, std::string(enumName(*type))).run();
    return jsonAnswer(200, json::object{{"ok", true}});
  }
  // A template that fails validation is refused with the checker's message, and nothing is stored.
  if (const auto error = printing::validateTemplate(text->get_string())) return refusal(400, "BAD_TEMPLATE", *error);
  SqliteStatement(db, "INSERT OR REPLACE INTO printing_templates (templateType, body) VALUES (?, ?)")
      .bind(1, std::string(enumName(*type)))
      .bind(2, std::string(text->get_string()))
      .run();
  return jsonAnswer(200, json::object{{"ok", true}});
}

} // namespace kuvel::devhub
