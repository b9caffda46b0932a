/*
 * Reads floor plans and fiscal department lists from hub answers into typed structs, and sends
 * edits after a few required-field checks. The readers are all-or-nothing: one unreadable area,
 * table, class or assignment makes the whole answer unreadable, and so does a missing list.
 * saveDepartments answers through the same reader as departments, so the caller gets the stored
 * list back.
 */
#include "sync/hub_api_floor.h"

#include "base/turkish_text.h"
#include "sync/hub_api_checks.h"

namespace json = boost::json;

namespace kuvel::sync {
namespace {

// Each entry read by `read`; nothing when the list is missing or one entry cannot be read.
template <class T, class Read> std::optional<std::vector<T>> readList(const json::value& body, std::string_view name, Read read) {
  const auto list = arrayAt(body, name);
  // A missing list gives nothing, while an empty array gives an empty vector.
  if (!list) return std::nullopt;
  std::vector<T> out;
  for (const auto& entry : *list) {
    auto item = read(entry);
    // One unreadable entry drops the whole list instead of being skipped.
    if (!item) return std::nullopt;
    out.push_back(std::move(*item));
  }
  return out;
}

std::optional<FloorArea> readArea(const json::value& entry) {
  const auto id = textAt(entry, "id");
  const auto name = textAt(entry, "name");
  // id and name are required. sortOrder defaults to 0 and isActive to true, and the id is kept as
  // an optional.
  if (!id || !name) return std::nullopt;
  return FloorArea{id, *name, integerAt(entry, "sortOrder").value_or(0), booleanAt(entry, "isActive").value_or(true)};
}

std::optional<FloorTable> readTable(const json::value& entry) {
  const auto id = textAt(entry, "id");
  const auto areaId = textAt(entry, "areaId");
  const auto name = textAt(entry, "name");
  if (!id || !areaId || !name) return std::nullopt;
  // A missing seats value reads as 0 here, not as the struct's default of 4.
  return FloorTable{*id, *areaId, *name, integerAt(entry, "seats").value_or(0), integerAt(entry, "sortOrder").value_or(0),
                    booleanAt(entry, "isActive").value_or(true)};
}

std::optional<FloorPlan> readFloor(const json::value& body) {
  auto areas = readList<FloorArea>(body, "areas", readArea);
  auto tables = readList<FloorTable>(body, "tables", readTable);
  // Both lists must be read, so one unreadable table loses the areas too.
  if (!areas || !tables) return std::nullopt;
  return FloorPlan{std::move(*areas), std::move(*tables)};
}

std::optional<TaxClass> readTaxClass(const json::value& entry) {
  const auto code = textAt(entry, "taxCategoryCode");
  const auto rate = integerAt(entry, "rateBp");
  // Code and rate are required; productCount defaults to 0.
  if (!code || !rate) return std::nullopt;
  return TaxClass{*code, *rate, integerAt(entry, "productCount").value_or(0)};
}

std::optional<DepartmentAssignment> readAssignment(const json::value& entry) {
  const auto code = textAt(entry, "taxCategoryCode");
  const auto number = integerAt(entry, "departmentNo");
  if (!code || !number) return std::nullopt;
  return DepartmentAssignment{*code, *number};
}

std::optional<FiscalDepartments> readDepartments(const json::value& body) {
  auto classes = readList<TaxClass>(body, "classes", readTaxClass);
  auto departments = readList<DepartmentAssignment>(body, "departments", readAssignment);
  if (!classes || !departments) return std::nullopt;
  return FiscalDepartments{std::move(*classes), std::move(*departments)};
}

} // namespace

void FloorApi::floor(HubDone<FloorPlan> done) { hub_.get<FloorPlan>("/v1/floor", readFloor, std::move(done)); }

void FloorApi::saveArea(const FloorArea& area, HubDone<Accepted> done) {
  RequestCheck check;
  // A name made only of white space is refused. The name is sent untrimmed.
  if (check.require(!trimmed(area.name).empty(), "Bölüm adını yazın.").refused(done)) return;
  json::object body{{"name", area.name}, {"sortOrder", area.sortOrder}, {"isActive", area.isActive}};
  // The optional id goes in through putIfGiven rather than through the initializer.
  putIfGiven(body, "id", area.id);
  hub_.post<Accepted>("/v1/floor/area", body, acceptAny, std::move(done));
}

void FloorApi::addTables(const TableSeries& series, HubDone<Accepted> done) {
  RequestCheck check;
  // Only the area is checked; prefix, from, count and seats go to the hub as given.
  if (check.require(!series.areaId.empty(), "Bölüm seçin.").refused(done)) return;
  const json::object body{{"areaId", series.areaId}, {"prefix", series.prefix}, {"from", series.from}, {"count", series.count}, {"seats", series.seats}};
  hub_.post<Accepted>("/v1/floor/tables", body, acceptAny, std::move(done));
}

void FloorApi::saveTable(const FloorTable& table, HubDone<Accepted> done) {
  RequestCheck check;
  // Both checks run. When neither holds, the area message is the one reported.
  check.require(!table.areaId.empty(), "Bölüm seçin.").require(!trimmed(table.name).empty(), "Masa adını yazın.");
  if (check.refused(done)) return;
  const json::object body{{"id", table.id},       {"areaId", table.areaId},         {"name", table.name},
                          {"seats", table.seats}, {"sortOrder", table.sortOrder}, {"isActive", table.isActive}};
  hub_.post<Accepted>("/v1/floor/table", body, acceptAny, std::move(done));
}

void FloorApi::departments(HubDone<FiscalDepartments> done) { hub_.get<FiscalDepartments>("/v1/fiscal/departments", readDepartments, std::move(done)); }

void FloorApi::saveDepartments(const std::vector<DepartmentAssignment>& list, HubDone<FiscalDepartments> done) {
  RequestCheck check;
  json::array entries;
  for (const auto& assignment : list) {
    // Each assignment needs a tax class and a department number from 1 to 99. With several bad
    // entries, the first one's message is reported. An empty list passes and posts an empty list.
    check.require(!assignment.taxCategoryCode.empty(), "Vergi sınıfı seçin.").integer(assignment.departmentNo, 1, 99, "Departman numarası");
    entries.push_back({{"taxCategoryCode", assignment.taxCategoryCode}, {"departmentNo", assignment.departmentNo}});
  }
  if (check.refused(done)) return;
  // The answer goes through readDepartments, so an unreadable answer is treated just like one from
  // departments.
  hub_.post<FiscalDepartments>("/v1/fiscal/departments", json::object{{"list", std::move(entries)}}, readDepartments, std::move(done));
}

} // namespace kuvel::sync
