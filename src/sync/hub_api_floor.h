#pragma once
// Hub routes of the floor plan (areas and tables) and of the fiscal departments that tax classes
// are sold under.
#include "base/hub_route.h"

#include <vector>

namespace kuvel::sync {

struct FloorArea {
  std::optional<std::string> id; // none for a new area
  std::string name;
  std::int64_t sortOrder = 0;
  bool isActive = true;
  bool operator==(const FloorArea&) const = default;
};

struct FloorTable {
  std::string id;
  std::string areaId;
  std::string name;
  std::int64_t seats = 4;
  std::int64_t sortOrder = 0;
  bool isActive = true;
  bool operator==(const FloorTable&) const = default;
};

struct FloorPlan {
  std::vector<FloorArea> areas;
  std::vector<FloorTable> tables;
};

// Several tables at once: "{prefix}{from}", "{prefix}{from + 1}", ... `count` of them.
struct TableSeries {
  std::string areaId;
  std::string prefix;
  std::int64_t from = 1;
  std::int64_t count = 1;
  std::int64_t seats = 4;
};

struct TaxClass {
  std::string taxCategoryCode;
  std::int64_t rateBp = 0;
  std::int64_t productCount = 0;
  bool operator==(const TaxClass&) const = default;
};

struct DepartmentAssignment {
  std::string taxCategoryCode;
  std::int64_t departmentNo = 0;
  bool operator==(const DepartmentAssignment&) const = default;
};

struct FiscalDepartments {
  std::vector<TaxClass> classes;
  std::vector<DepartmentAssignment> departments;
};

class FloorApi {
public:
  explicit FloorApi(HubCaller hub) : hub_(std::move(hub)) {}

  void floor(HubDone<FloorPlan> done);
  void saveArea(const FloorArea& area, HubDone<Accepted> done);
  void addTables(const TableSeries& series, HubDone<Accepted> done);
  void saveTable(const FloorTable& table, HubDone<Accepted> done);

  void departments(HubDone<FiscalDepartments> done);
  void saveDepartments(const std::vector<DepartmentAssignment>& list, HubDone<FiscalDepartments> done);

private:
  HubCaller hub_;
};

} // namespace kuvel::sync
