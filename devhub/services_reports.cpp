/*
 * Serves day and range sales reports and Z-report intake from the hub's checks. Each report
 * rebuilds every stored check, and aggregateDayReport filters them by date range and, for DEVICE
 * scope, by the asking device. The options method supplies lookups from floor tables and the
 * catalogue for areas, campaigns and categories. storeZ validates a register's Z result and
 * compares it with the checks. It records the result once per identity, answering a repeat with
 * the comparison stored the first time.
 */
#include "devhub/services_reports.h"

#include "base/ids.h"
#include "base/instant.h"
#include "catalog/catalog.h"
#include "devhub/answers.h"
#include "devhub/services_checks.h"
#include "devhub/services_limits.h"
#include "domain/campaigns.h"
#include "fiscal/z_compare.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <map>
#include <memory>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Flattens the rebuilt check map into a vector in the map's iteration order.
std::vector<domain::Check> storeChecks(HubStore& store) {
  std::vector<domain::Check> checks;
  for (auto& [id, check] : rebuildChecks(store)) checks.push_back(std::move(check));
  return checks;
}

// Scope defaults to DEVICE; any value other than DEVICE or STORE yields nullopt, which callers
// turn into a 400.
std::optional<std::string> scopeOf(const ServerRequest& request) {
  const auto scope = queryValue(request.target, "scope").value_or("DEVICE");
  if (scope != "DEVICE" && scope != "STORE") return std::nullopt;
  return scope;
}

ServerResponse badDate() { return refusal(400, "BAD_REQUEST", "Tarih YYYY-AA-GG biçiminde olmalı"); }

} // namespace

// CREATE TABLE IF NOT EXISTS makes this safe to run on every start.
ReportsArea::ReportsArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {
  store_.db().transaction([&] {
    createTables(store_.db(), "z_reports",
                 "CREATE TABLE IF NOT EXISTS z_reports (id TEXT PRIMARY KEY, identity TEXT NOT NULL UNIQUE, fiscalDeviceId TEXT NOT NULL,"
                 " businessDate TEXT NOT NULL, result TEXT NOT NULL, comparison TEXT NOT NULL,"
                 " receivedAt TEXT NOT NULL)");
  });
}

std::optional<ServerResponse> ReportsArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  if (request.method == "GET") {
    if (path == "/v1/reports/day") return report(device, request, false);
    if (path == "/v1/reports/summary") return report(device, request, true);
    if (path == "/v1/reports/days") return days(device, request);
    return std::nullopt;
  }
  if (request.method == "POST" && path == "/v1/z-reports") return storeZ(body);
  return std::nullopt;
}

fiscal::DayReportOptions ReportsArea::options(const std::string& from, const std::string& to, std::optional<std::string> deviceId) {
  fiscal::DayReportOptions options;
  options.businessDate = from;
  options.to = to;
  options.deviceId = std::move(deviceId);

  // The maps are held through shared_ptr and captured by value, so the lookups stay valid after
  // options returns and inside copies of the options.
  auto areas = std::make_shared<std::map<std::string, std::string>>();
  SqliteStatement tables(store_.db(), "SELECT t.id, a.name FROM floor_tables t JOIN floor_areas a ON a.id = t.areaId");
  while (tables.step()) areas->emplace(tables.text(0), tables.text(1));
  options.areaOf = [areas](const std::string& tableId) -> std::optional<std::string> {
    auto found = areas->find(tableId);
    return found == areas->end() ? std::nullopt : std::optional(found->second);
  };

  const auto package = store_.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  // Without a readable catalogue, only the area lookup is set, and campaign and category lookups
  // are left unset.
  if (!catalog) return options;
  auto campaigns = std::make_shared<std::map<std::string, std::string>>();
  for (const auto& campaign : domain::readCampaigns(catalog->campaigns)) campaigns->emplace(campaign.id, campaign.name);
  options.campaignName = [campaigns](const std::string& id) -> std::optional<std::string> {
    auto found = campaigns->find(id);
    return found == campaigns->end() ? std::nullopt : std::optional(found->second);
  };
  auto categories = std::make_shared<std::map<std::string, fiscal::ProductCategory>>();
  // try_emplace keeps the first category that lists a product, so a product listed in several
  // categories reports the earliest one.
  for (const auto& category : catalog->categories)
    for (const auto& productId : category.productIds) categories->try_emplace(productId, fiscal::ProductCategory{category.id, category.name});
  options.categoryOf = [categories](const std::string& productId) -> std::optional<fiscal::ProductCategory> {
    auto found = categories->find(productId);
    return found == categories->end() ? std::nullopt : std::optional(found->second);
  };
  return options;
}

// The day report uses date as both ends of the range. The summary uses from and to, and is refused
// when to sorts before from; plain string order matches date order for YYYY-MM-DD text.
ServerResponse ReportsArea::report(const Device& device, const ServerRequest& request, bool range) {
  const auto from = queryValue(request.target, range ? "from" : "date");
  const auto to = range ? queryValue(request.target, "to") : from;
  if (!from || !to || !fields::isDateText(*from) || !fields::isDateText(*to) || *to < *from) return badDate();
  const auto scope = scopeOf(request);
  if (!scope) return refusal(400, "BAD_REQUEST", "Kapsam DEVICE ya da STORE olmalı");
  const auto checks = storeChecks(store_);
  const auto report = fiscal::aggregateDayReport(checks, options(*from, *to, *scope == "DEVICE" ? std::optional(device.deviceId) : std::nullopt));
  return jsonAnswer(200, fiscal::dayReportJson(report));
}

ServerResponse ReportsArea::days(const Device& device, const ServerRequest& request) {
  const auto scope = scopeOf(request);
  if (!scope) return refusal(400, "BAD_REQUEST", "Kapsam DEVICE ya da STORE olmalı");
  // limit defaults to 31 days and must be 1–366.
  const auto limit = integerParam(request.target, "limit", 31);
  if (limit < 1 || limit > 366) return refusal(400, "BAD_REQUEST", "Gün sayısı 1–366 olmalı");
  const auto checks = storeChecks(store_);
  fiscal::DayReportOptions all;
  // These bounds sort below and above any YYYY-MM-DD text, so the report covers every day on
  // record.
  all.businessDate = "0000-00-00";
  all.to = "9999-99-99";
  if (*scope == "DEVICE") all.deviceId = device.deviceId;
  auto dayList = fiscal::aggregateDayReport(checks, all).days;
  std::reverse(dayList.begin(), dayList.end()); // newest first
  if (dayList.size() > static_cast<std::size_t>(limit)) dayList.resize(static_cast<std::size_t>(limit));
  json::array out;
  for (const auto& day : dayList) out.push_back({{"businessDate", day.businessDate}, {"checkCount", day.checkCount}, {"totalMinor", day.totalMinor}});
  return jsonAnswer(200, json::object{{"days", std::move(out)}});
}

// Field errors are collected and answered together; errors inside result are merged in through
// fields.include.
ServerResponse ReportsArea::storeZ(const json::value& body) {
  BodyFields fields(body);
  const auto fiscalDeviceId = fields.text("fiscalDeviceId", 1, 64, Trim::no, "Yazarkasa numarası 1–64 karakter olmalı");
  const auto businessDate = fields.text("businessDate", 10, 10, Trim::no, "İş günü YYYY-AA-GG biçiminde olmalı");
  fields.require(fields::isDateText(businessDate), "İş günü YYYY-AA-GG biçiminde olmalı");
  static const json::value missing;
  const auto* given = fields.member("result");
  // A missing result is validated against a null value, so its own error is reported instead of a
  // crash.
  BodyFields r(given ? *given : missing, "Z sonucu eksik");
  r.text("zNo", 1, 20, Trim::no, "Z numarası 1–20 karakter olmalı");
  r.integer("totalSalesMinor", -kMaxSafeInteger, kMaxSafeInteger, "Z toplamı geçersiz");
  r.integer("totalTaxMinor", -kMaxSafeInteger, kMaxSafeInteger, "Z KDV toplamı geçersiz");
  r.integer("receiptCount", 0, kMaxSafeInteger, "Fiş sayısı geçersiz");
  r.optionalText("deviceSerial", 0, 40, Trim::no, "Cihaz seri numarası en çok 40 karakter olmalı");
  fields.include(r);
  if (!fields.ok()) return fields.refusal();
  // This dereference relies on the validation above having accepted every required result field.
  const auto result = *fiscal::readZResult(body.at("result"));

  // One Z of one register: the same number, day and totals sent again is the same Z.
  const std::string identity = json::serialize(json::array{json::value(fiscalDeviceId), json::value(result.deviceSerial.value_or("")),
                                                           json::value(result.zNo), json::value(businessDate), result.totalSalesMinor,
                                                           result.totalTaxMinor, result.receiptCount});
  // The lookup and insert share one transaction, so the same Z sent twice becomes a single row.
  // The repeat returns the first id and the comparison as stored then, not one recomputed against
  // newer checks.
  std::optional<ServerResponse> answered;
  store_.db().transaction([&] {
    SqliteStatement earlier(store_.db(), "SELECT id, comparison FROM z_reports WHERE identity = ?");
    earlier.bind(1, identity);
    if (earlier.step()) {
      answered = jsonAnswer(200, json::object{{"id", earlier.text(0)}, {"comparison", json::parse(earlier.text(1))}});
      return;
    }
    const auto checks = storeChecks(store_);
    const auto comparison = fiscal::zComparisonJson(fiscal::compareZ(result, fiscalDeviceId, checks));
    const auto id = newId();
    SqliteStatement(store_.db(),
                    "INSERT INTO z_reports (id, identity, fiscalDeviceId, businessDate, result, comparison, receivedAt) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, identity)
        .bind(3, fiscalDeviceId)
        .bind(4, businessDate)
        .bind(5, json::serialize(body.at("result")))
        .bind(6, json::serialize(comparison))
        .bind(7, formatInstant(clock_.now()))
        .run();
    answered = jsonAnswer(200, json::object{{"id", id}, {"comparison", comparison}});
  });
  return *answered;
}

} // namespace kuvel::devhub
