#pragma once
// The store's customers, in `customers` (the record as JSON, with loyalty points and order count)
// and `customer_phones` (every phone of a customer by its last ten digits). Routes: GET
// /v1/customers?phone= or ?q=, POST /v1/customers.
#include "devhub/route_area.h"

namespace kuvel::devhub {

class CustomersArea : public RouteArea {
public:
  explicit CustomersArea(HubStore& store);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse find(const ServerRequest& request);
  ServerResponse save(const boost::json::value& body);

  SqliteDb& db_;
};

// What a phone is found by: its digits, the last ten of them when there are more.
std::string phoneKey(std::string_view phone);

} // namespace kuvel::devhub
