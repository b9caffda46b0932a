#pragma once
// The store's floor plan: areas ("Salon", "Bahçe") and their tables, in the tables `floor_areas`
// and `floor_tables` of the hub's database. Routes: GET /v1/floor, POST /v1/floor/area,
// /v1/floor/tables (a run of numbered tables) and /v1/floor/table.
#include "devhub/route_area.h"

namespace kuvel::devhub {

class FloorArea : public RouteArea {
public:
  explicit FloorArea(HubStore& store);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse floor();
  ServerResponse saveArea(const boost::json::value& body);
  ServerResponse addTables(const boost::json::value& body);
  ServerResponse saveTable(const boost::json::value& body);
  bool areaExists(const std::string& id);
  bool tableNameTaken(const std::string& areaId, const std::string& name, const std::string& exceptId);

  SqliteDb& db_;
};

} // namespace kuvel::devhub
