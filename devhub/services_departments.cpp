/*
 * Keeps the fiscal register department number that sells each tax category code in
 * `fiscal_departments`. The constructor creates the table inside a transaction and seeds two demo
 * rows only when `createTables` returns true. `answer` sends GET to `current` and POST to `save`.
 * `save` checks the whole list before writing and then replaces every row in one transaction. It
 * answers with `current`, which lists the stored assignments next to the tax classes found in the
 * published catalogue.
 */
#include "devhub/services_departments.h"

#include "catalog/prices.h"
#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include <algorithm>
#include <map>
#include <set>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Code length is counted in bytes and every byte must be A–Z, 0–9 or `_`: "FOOD_SERVICE" passes,
// while "Food" fails on its lowercase letters.
bool isCategoryCode(std::string_view code) {
  return code.size() >= 2 && code.size() <= 40 &&
         std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Replaces the table wholesale by deleting everything and then inserting each pair. Both callers
// run it inside a transaction, so the delete and the inserts land together. A repeated code would
// hit the primary key, so `save` refuses duplicates before calling it.
void saveAssignments(SqliteDb& db, const std::vector<std::pair<std::string, std::int64_t>>& list) {
  db.exec("DELETE FROM fiscal_departments");
  for (const auto& [code, departmentNo] : list)
    SqliteStatement(db, "INSERT INTO fiscal_departments (taxCategoryCode, departmentNo) VALUES (?, ?)").bind(1, code).bind(2, departmentNo).run();
}

} // namespace

DepartmentsArea::DepartmentsArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {
  auto& db = store_.db();
  db.transaction([&] {
    // The demo café sells food at 10 % through department 1 and everything at 20 % through 2.
    if (createTables(db, "fiscal_departments", "CREATE TABLE IF NOT EXISTS fiscal_departments (taxCategoryCode TEXT PRIMARY KEY, departmentNo INTEGER NOT NULL)"))
      saveAssignments(db, {{"FOOD_SERVICE", 1}, {"GENERAL", 2}});
  });
}

// Other paths and methods yield nullopt, which leaves the request for other route areas.
std::optional<ServerResponse> DepartmentsArea::answer(const Device&, const ServerRequest& request, const json::value& body) {
  if (pathOf(request.target) != "/v1/fiscal/departments") return std::nullopt;
  if (request.method == "GET") return current();
  if (request.method == "POST") return save(body);
  return std::nullopt;
}

ServerResponse DepartmentsArea::current() {
  json::array classes;
  const auto package = store_.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  if (catalog) {
    std::map<std::string, std::int64_t> products;
    // Counts products per category; `map::operator[]` starts each count at 0.
    for (const auto& [id, product] : catalog->products) ++products[product.taxCategoryCode];
    std::set<std::string> codes;
    // The class list is the union of codes that have a rate and codes used by products. A code
    // with a rate but no products gets count 0 at the lookup below, and one with products but no
    // rate gets `rateBp` null when `taxRateAt` finds nothing.
    for (const auto& rate : catalog->taxRates) codes.insert(rate.taxCategoryCode);
    for (const auto& [code, count] : products) codes.insert(code);
    for (const auto& code : codes) {
      const auto rate = taxRateAt(catalog->taxRates, code, clock_.now(), std::nullopt);
      classes.push_back({{"taxCategoryCode", code}, {"rateBp", rate ? json::value(*rate) : json::value(nullptr)}, {"productCount", products[code]}});
    }
  }
  json::array departments;
  // Assignments are read even without a catalogue, so `classes` can be empty while `departments`
  // is not.
  SqliteStatement read(store_.db(), "SELECT taxCategoryCode, departmentNo FROM fiscal_departments ORDER BY taxCategoryCode");
  while (read.step()) departments.push_back({{"taxCategoryCode", read.text(0)}, {"departmentNo", read.integer(1)}});
  return jsonAnswer(200, json::object{{"classes", std::move(classes)}, {"departments", std::move(departments)}});
}

ServerResponse DepartmentsArea::save(const json::value& body) {
  BodyFields fields(body);
  const auto* list = fields.member("list");
  // A missing or non-array list is recorded as a failure here; the loop below is guarded
  // separately so `get_array` is never called on a non-array. An empty array passes and, once
  // saved, clears every assignment.
  fields.require(list && list->is_array() && list->get_array().size() <= 99, "Kısım listesi en çok 99 satır olmalı");
  std::vector<std::pair<std::string, std::int64_t>> assignments;
  std::set<std::string> seen;
  if (list && list->is_array())
    for (const auto& entry : list->get_array()) {
      BodyFields assignment(entry, "Kısım satırı geçersiz");
      const auto code = assignment.text("taxCategoryCode", 2, 40, Trim::no, "Vergi sınıfı kodu 2–40 büyük harf, rakam ya da _ olmalı");
      const auto departmentNo = assignment.integer("departmentNo", 1, 99, "Kısım numarası 1–99 olmalı");
      // The length bounds come from `text`; this adds the character set check.
      assignment.require(isCategoryCode(code), "Vergi sınıfı kodu 2–40 büyük harf, rakam ya da _ olmalı");
      // `insert(...).second` is false for a code already seen, so a second "GENERAL" row is
      // refused with the code named.
      assignment.require(seen.insert(code).second, "Her vergi sınıfı bir kez yazılmalı: " + code);
      fields.include(assignment);
      assignments.emplace_back(code, departmentNo);
    }
  // A single bad row rejects the whole body, and nothing is written.
  if (!fields.ok()) return fields.refusal();
  store_.db().transaction([&] { saveAssignments(store_.db(), assignments); });
  // Answers with the same shape as GET, so the client sees the state just stored.
  return current();
}

} // namespace kuvel::devhub
