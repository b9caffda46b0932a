#pragma once
// Which fiscal register department sells each tax class, in `fiscal_departments`. Routes: GET and
// POST /v1/fiscal/departments; `classes` come from the published catalogue's tax categories, with
// the rate in force and how many products use each.
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class DepartmentsArea : public RouteArea {
public:
  DepartmentsArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse current();
  ServerResponse save(const boost::json::value& body);

  HubStore& store_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
