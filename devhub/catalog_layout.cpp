/*
 * Reads the store's own setup from optional SQLite tables and lays it over the published catalogue
 * package: the printing record, the floor plan, and each kiosk's look and settings.
 * publishStoreLayout parses the package body and builds each part with the helpers here. It
 * compares them with what the catalogue already holds. Only when something differs does it write
 * them in, set the version and store the package again with a fresh SHA-256 hash of the new body.
 * A missing table leaves its part empty instead of failing.
 */
#include "devhub/catalog_layout.h"

#include "base/digest.h"

#include <boost/json.hpp>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Asks sqlite_master first, so a store whose setup tables were never created is skipped rather
// than queried.
bool tableExists(SqliteDb& db, const char* name) {
  SqliteStatement read(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  read.bind(1, name);
  return read.step() && read.integer(0) > 0;
}

json::array floorPlan(SqliteDb& db) {
  json::array areas;
  if (!tableExists(db, "floor_areas")) return areas;
  SqliteStatement readAreas(db, "SELECT id, name FROM floor_areas WHERE isActive = 1 ORDER BY sortOrder, name");
  // Areas and tables come back ordered by sortOrder, then by name. Inactive rows of either kind
  // are left out, so an active table under an inactive area is never listed.
  while (readAreas.step()) {
    json::array tables;
    SqliteStatement readTables(db, "SELECT id, name, seats FROM floor_tables WHERE areaId = ? AND isActive = 1 ORDER BY sortOrder, name");
    readTables.bind(1, readAreas.text(0));
    while (readTables.step()) tables.push_back({{"id", readTables.text(0)}, {"name", readTables.text(1)}, {"seats", readTables.integer(2)}});
    areas.push_back({{"id", readAreas.text(0)}, {"name", readAreas.text(1)}, {"tables", std::move(tables)}});
  }
  return areas;
}

// The catalogue's own `printing` record with the store's name and kitchen stations laid over it.
// The store's own slip designs stay on the hub, laid over the catalogue's when the hub prints.
json::object printing(SqliteDb& db, json::object record, const std::string& storeName) {
  record["storeName"] = storeName;
  if (!tableExists(db, "printing_stations")) return record;
  json::array stations;
  // A station counts as a screen for any outputMode other than "PRINTER", an empty one included.
  SqliteStatement readStations(db, "SELECT id, name, outputMode FROM printing_stations ORDER BY sortOrder, name");
  while (readStations.step()) stations.push_back({{"id", readStations.text(0)}, {"name", readStations.text(1)}, {"screen", readStations.text(2) != "PRINTER"}});
  record["stations"] = std::move(stations);
  return record;
}

// Each kiosk's own look (`deviceAppearance`) and flow settings (`kioskSettings`), by device.
std::pair<json::object, json::object> kioskOwn(SqliteDb& db) {
  json::object looks, settings;
  if (!tableExists(db, "kiosk_own")) return {looks, settings};
  SqliteStatement read(db, "SELECT deviceId, look, settings FROM kiosk_own ORDER BY deviceId");
  while (read.step()) {
    boost::system::error_code ec;
    // An empty look is skipped, and a look that is not JSON is dropped without error, so that
    // kiosk simply gets no entry.
    if (const auto look = read.text(1); !look.empty()) {
      auto parsed = json::parse(look, ec);
      if (!ec) looks[read.text(0)] = std::move(parsed);
    }
    auto own = json::parse(read.text(2), ec);
    // Settings are kept only when they parse to a non-empty object.
    if (!ec && own.is_object() && !own.get_object().empty()) settings[read.text(0)] = std::move(own);
  }
  return {looks, settings};
}

// A key the catalogue lacks counts as unchanged when the new value is an empty object. A store
// with no kiosk rows therefore does not republish just to add "{}".
bool differs(const json::object& catalogue, std::string_view key, const json::value& laid) {
  const auto* before = catalogue.if_contains(key);
  return before ? *before != laid : !(laid.is_object() && laid.get_object().empty());
}

} // namespace

bool publishStoreLayout(HubStore& store, const std::string& storeName, bool unseen) {
  const auto package = store.catalogPackage();
  if (!package) return false;
  boost::system::error_code ec;
  auto parsed = json::parse(package->body, ec);
  if (ec || !parsed.is_object()) return false;
  auto& catalogue = parsed.get_object();
  const auto* before = catalogue.if_contains("printing");
  auto laid = printing(store.db(), before && before->is_object() ? before->get_object() : json::object(), storeName);
  auto plan = floorPlan(store.db());
  auto [looks, kioskSettings] = kioskOwn(store.db());
  const auto* planBefore = catalogue.if_contains("floorPlan");
  // Unlike the kiosk parts, a catalogue without printing or floorPlan always counts as changed,
  // even when the new plan is empty.
  if (before && *before == laid && planBefore && *planBefore == plan && !differs(catalogue, "deviceAppearance", looks) &&
      !differs(catalogue, "kioskSettings", kioskSettings))
    return false;
  catalogue["printing"] = std::move(laid);
  catalogue["floorPlan"] = std::move(plan);
  catalogue["deviceAppearance"] = std::move(looks);
  catalogue["kioskSettings"] = std::move(kioskSettings);
  // A package at version 3 becomes 4. On the hub's first start (unseen) it keeps the demo's
  // version 1.
  const std::int64_t version = unseen ? package->version : package->version + 1;
  catalogue["version"] = version;
  std::string body = json::serialize(catalogue);
  std::string hash = sha256Hex(body);
  store.setCatalogPackage({version, std::move(hash), std::move(body)});
  return true;
}

} // namespace kuvel::devhub
