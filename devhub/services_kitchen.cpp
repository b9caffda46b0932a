/*
 * Answers the two GET routes that kitchen displays use. context gathers names and thresholds from
 * the catalogue and from other areas' tables. checksOfDay rebuilds checks from stored events and
 * filters them to one business date. Both read the catalogue package from the store on every call,
 * and neither writes anything.
 */
#include "devhub/services_kitchen.h"

#include "devhub/answers.h"
#include "devhub/services_checks.h"
#include "devhub/services_limits.h"
#include "devhub/services_staff.h"

#include "catalog/catalog.h"
#include "catalog/settings.h"
#include "domain/check_json.h"
#include "events/business_date.h"

#include <algorithm>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Rows of a query over another area's table; none while that area has not made it.
template <class Row> void eachRow(SqliteDb& db, const char* sql, Row row) {
  // A missing table raises SqliteError, which is swallowed so the answer simply lacks those rows;
  // rows already passed to row stay in the result.
  try {
    SqliteStatement read(db, sql);
    while (read.step()) row(read);
  } catch (const SqliteError&) {
  }
}

} // namespace

KitchenArea::KitchenArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {}

std::optional<ServerResponse> KitchenArea::answer(const Device& device, const ServerRequest& request, const json::value&) {
  // Only GET is handled; any other method falls through to other areas.
  if (request.method != "GET") return std::nullopt;
  const auto path = pathOf(request.target);
  if (path == "/v1/kitchen-context") return context();
  if (path == "/v1/checks") return checksOfDay(device, request);
  return std::nullopt;
}

ServerResponse KitchenArea::context() {
  const auto package = store_.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  auto& db = store_.db();

  json::object stations;
  if (catalog) {
    for (const auto& [id, name] : catalog->stationNames) stations[id] = name;
  }
  // Stations named or added in the printing setup are laid over the catalogue's.
  eachRow(db, "SELECT id, name FROM printing_stations", [&](SqliteStatement& row) { stations[row.text(0)] = row.text(1); });

  // The floor plan's tables, kept by the floor area when the store has one.
  json::object tables;
  eachRow(db, "SELECT id, name FROM floor_tables", [&](SqliteStatement& row) { tables[row.text(0)] = row.text(1); });

  json::object staff;
  // Maps user ids to the names staffNames returns.
  for (const auto& [userId, name] : staffNames(db)) staff[userId] = name;

  const json::object* settings = catalog ? &catalog->settings : nullptr;
  // Without a catalogue both thresholds come from settingValue given no settings object.
  const json::object thresholds{{"warnMinutes", settingValue(settings, "kds.warn_minutes")}, {"alertMinutes", settingValue(settings, "kds.alert_minutes")}};

  // A printer-only station shows on screens until it has a printer.
  json::array printerOnly;
  // Ordered by each station's sortOrder so the list follows the setup's order.
  eachRow(db, "SELECT id FROM printing_stations WHERE outputMode = 'PRINTER' AND primaryPrinterId IS NOT NULL ORDER BY sortOrder",
          [&](SqliteStatement& row) { printerOnly.emplace_back(row.text(0)); });

  return jsonAnswer(200, json::object{{"stations", std::move(stations)},
                                      {"tables", std::move(tables)},
                                      {"staff", std::move(staff)},
                                      {"thresholds", thresholds},
                                      {"printerOnly", std::move(printerOnly)}});
}

ServerResponse KitchenArea::checksOfDay(const Device& device, const ServerRequest& request) {
  // scope defaults to DEVICE, and date to the current business date.
  const auto scope = queryValue(request.target, "scope").value_or("DEVICE");
  if (scope != "DEVICE" && scope != "STORE") return refusal(400, "BAD_REQUEST", "Kapsam DEVICE ya da STORE olmalı.");
  auto date = queryValue(request.target, "date");
  // Only the YYYY-MM-DD form is checked.
  if (date && !fields::isDateText(*date)) return refusal(400, "BAD_REQUEST", "Tarih YYYY-AA-GG biçiminde olmalı.");
  if (!date) {
    const auto package = store_.catalogPackage();
    const auto catalog = package ? readCatalog(package->body) : nullptr;
    // The catalogue's time zone decides the business date; Europe/Istanbul is used when there is
    // no catalogue or it sets no zone.
    date = events::businessDate(clock_.now(), catalog && catalog->timeZone ? *catalog->timeZone : "Europe/Istanbul");
  }

  std::vector<const domain::Check*> chosen;
  // Every check is rebuilt from events on each call and then filtered; DEVICE keeps only checks
  // whose origin is the asking device.
  const auto checks = rebuildChecks(store_);
  for (const auto& [id, check] : checks) {
    if (check.businessDate == date && (scope == "STORE" || check.originDeviceId == device.deviceId)) chosen.push_back(&check);
  }
  // Oldest opened first; equal openedAt values are ordered by id so the list is stable between
  // calls.
  std::sort(chosen.begin(), chosen.end(), [](const auto* a, const auto* b) { return std::tie(a->openedAt, a->id) < std::tie(b->openedAt, b->id); });
  json::array list;
  for (const auto* check : chosen) list.push_back(domain::checkToJson(*check));
  return jsonAnswer(200, json::object{{"checks", std::move(list)}});
}

} // namespace kuvel::devhub
