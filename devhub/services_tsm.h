#pragma once
// Wireless fiscal terminals behind the hub: orders sent to the terminals (`tsm_orders`: OPEN, then
// LOCKED while a terminal takes the payment, ERROR when it rejects the order, CLOSED with the
// terminal's result), second payments of a check already paid (`tsm_extras`), the Inpos link and
// the Pavo terminal list. The terminals themselves are simulated: POST /v1/dev/tsm/pay pays an
// order (a second payment becomes an extra), /v1/dev/tsm/lock and /v1/dev/tsm/reject move it.
#include "base/clock.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class TsmArea : public RouteArea {
public:
  TsmArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse sendOrder(const boost::json::value& body);
  ServerResponse cancelOrder(const boost::json::value& body);
  ServerResponse results();
  ServerResponse acknowledge(const boost::json::value& body);
  ServerResponse checkOrder(const boost::json::value& body);
  ServerResponse resolveExtra(const boost::json::value& body);
  ServerResponse link();
  ServerResponse setup(const boost::json::value& body);
  ServerResponse saveDevices(const boost::json::value& body);
  ServerResponse pavoList();
  ServerResponse pavoAdd(const boost::json::value& body);
  ServerResponse pavoCheck(const boost::json::value& body);
  ServerResponse pavoSave(const boost::json::value& body);
  ServerResponse pavoRemove(const boost::json::value& body);
  ServerResponse pay(const boost::json::value& body);
  ServerResponse move(const boost::json::value& body, const std::string& status);

  std::optional<boost::json::object> order(const std::string& checkId);
  boost::json::object linkRecord();
  std::optional<boost::json::object> pavoTerminal(const std::string& serial);
  boost::json::array pavoTerminals();

  SqliteDb& db_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
