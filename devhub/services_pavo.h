#pragma once
// The hub's relay to Pavo terminals, served by simulated terminals (`pavo_simulator.h`):
// POST /v1/fiscal/pavo/pair {host, port} (confirmed at once; answers `serial`),
// /v1/fiscal/pavo/status {host, port} ({paired, serial, lastSeenAt}),
// /v1/fiscal/pavo/call {host, port, method, input} (the terminal's envelope; 409 when not paired),
// and for tests POST /v1/dev/pavo/script {host, port, method, errorCode, message, outcome, times}.
#include "base/clock.h"
#include "devhub/pavo_simulator.h"
#include "devhub/route_area.h"

namespace kuvel::devhub {

class PavoArea : public RouteArea {
public:
  PavoArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  PavoSimulator terminals_;
};

} // namespace kuvel::devhub
