#pragma once
// The store's printing setup and slip designs: network printers, kitchen stations with their
// printers and output modes, where each kitchen group goes (`GET /v1/printing/setup`,
// `POST /v1/printing/printers|stations|station|station/remove|route|charset-test`), and the store's
// own templates (`GET` and `POST /v1/printing/templates`).
#include "base/clock.h"
#include "devhub/route_area.h"
#include "printing/printer_target.h"
#include "printing/store_printing.h"

#include <optional>
#include <string>

namespace kuvel::devhub {

struct HubPrinter {
  std::string id;
  std::string name;
  printing::PrinterTarget target; // geometry and code page; the hub sends nothing itself
};

// Every active printer by identifier; nothing for an unknown or inactive one.
std::optional<HubPrinter> activePrinter(SqliteDb& db, const std::string& printerId);
// The receipt printer assigned to a device.
std::optional<HubPrinter> printerOfDevice(SqliteDb& db, const std::string& deviceId);
// A station's primary printer, else its fall-back, when active.
std::optional<HubPrinter> printerOfStation(SqliteDb& db, const std::string& stationId);

// The catalogue's printing details with the store's own templates laid over the brand's.
printing::StorePrinting storePrinting(HubStore& store);

// Records what a printer was sent; false when the job key was recorded before.
bool recordPrintJob(SqliteDb& db, const std::string& key, const std::string& deviceId, const std::string& label,
                    const std::optional<std::string>& printerId, const printing::Bytes& bytes, TimePoint at);

class PrintingSetupArea : public RouteArea {
public:
  PrintingSetupArea(HubStore& store, const Clock& clock);
  std::optional<ServerResponse> answer(const Device& device, const ServerRequest& request, const boost::json::value& body) override;

private:
  ServerResponse setup();
  ServerResponse savePrinter(const boost::json::value& body);
  ServerResponse assignStationPrinters(const boost::json::value& body);
  ServerResponse saveStation(const boost::json::value& body);
  ServerResponse removeStation(const boost::json::value& body);
  ServerResponse routeGroup(const boost::json::value& body);
  ServerResponse charsetTest(const Device& device, const boost::json::value& body);
  ServerResponse templates();
  ServerResponse saveTemplate(const boost::json::value& body);

  HubStore& store_;
  const Clock& clock_;
};

} // namespace kuvel::devhub
