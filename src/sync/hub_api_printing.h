#pragma once
// Hub routes of printing: slips the hub renders and prints (/v1/print), ready printer bytes
// (/v1/print/raw), and the store's printing setup, stations, kitchen group routes and templates.
// Refusals without a message read "Hata ({status})"; a print refused with 404 means the check is
// not on the hub yet, and `error` "NO_PRINTER" that no printer is assigned to this device.
#include "sync/hub_api_store.h"
#include "base/hub_route.h"

#include <variant>
#include <vector>

namespace kuvel::sync {

struct OrderSlipPrint {
  std::string checkId;
  std::optional<std::string> printerId;
  std::optional<bool> reprint;
};

struct CashQrSlipPrint {
  std::string checkId;
  std::string qrToken;
  std::optional<std::string> printerId;
  std::optional<bool> reprint;
};

struct KitchenTicketPrint {
  std::string checkId;
  std::string ticketId;
};

struct DayEndReportPrint {
  std::string businessDate;
  ReportScope scope = ReportScope::DEVICE;
  std::optional<std::string> zReportId;
  std::optional<std::string> kind;   // DAY_END or SALES
  std::optional<std::string> report; // SUMMARY, SALES, PRODUCTS, AREAS, COURIERS, PLATFORMS or Z
  std::optional<std::string> toDate;
  std::optional<std::string> detail; // SUMMARY or DETAILED
  std::optional<std::string> deviceName;
  std::optional<std::string> printerId;
};

struct AccountCollectionPrint {
  std::string collectionId; // UUID
  std::string accountCode, accountTitle;
  std::optional<std::string> accountTaxNumber;
  std::int64_t amountMinor = 0;
  std::string method; // CASH or CARD
  std::string documentNo;
  std::int64_t balanceMinor = 0;
  std::optional<std::string> cashier;
  std::optional<std::string> printerId;
};

using SlipPrint = std::variant<OrderSlipPrint, CashQrSlipPrint, KitchenTicketPrint, DayEndReportPrint, AccountCollectionPrint>;

struct RawPrint {
  std::string key;        // "{deviceId}:{milliseconds}" or "{transactionId}:{picture index}"
  std::string base64Data; // the printer bytes
  std::string label;      // shown in the hub's logs
  std::optional<std::string> printerId;
};

struct StationPrinters {
  std::string stationId;
  std::optional<std::string> primaryPrinterId;
  std::optional<std::string> fallbackPrinterId; // only with a primary
};

struct KitchenStation {
  std::optional<std::string> id; // none for a new station
  std::string name;              // 2–40 characters
  std::string stationType;       // PREP or EXPO
  std::vector<std::string> routeIds;
  std::optional<std::string> outputMode; // BOTH, SCREEN or PRINTER
  std::optional<bool> readyOnPrint;
};

class PrintingApi {
public:
  explicit PrintingApi(const HubCaller& hub) : hub_(hub.withRefusalText(errorStatusText)) {}

  void print(const SlipPrint& slip, HubDone<Accepted> done);
  void printRaw(const RawPrint& job, HubDone<Accepted> done);
  // `printers`, `stations`, `routes`, `devices`, as the setup screen shows them.
  void setup(HubDone<boost::json::object> done);
  // A printer record (`host`, `name`, ...; `id` null for a new one).
  void savePrinter(const boost::json::object& printer, HubDone<Accepted> done);
  void setStationPrinters(const StationPrinters& choice, HubDone<Accepted> done);
  void saveStation(const KitchenStation& station, HubDone<Accepted> done);
  void removeStation(const std::string& id, HubDone<Accepted> done);
  // `target`: a station id, "NONE" for not sent to the kitchen, or none for the delivery station.
  void routeKitchenGroup(const std::string& routeId, const std::optional<std::string>& target, HubDone<Accepted> done);
  // The hub prints the Turkish character test page on that printer.
  void charsetTest(const std::string& host, std::int64_t port, std::int64_t paperWidthMm, HubDone<Accepted> done);
  void templates(HubDone<boost::json::array> done);
  // `body` none returns the slip type to the brand's design.
  void saveTemplate(const std::string& templateType, const std::optional<std::string>& body, HubDone<Accepted> done);

private:
  HubCaller hub_;
};

} // namespace kuvel::sync
