#pragma once
// The day end of a kiosk or a counter: its day report (the hub's, else its own from the checks it
// knows), the X and Z reports of its fiscal device, the Z stored on the hub or queued until the hub
// takes it, and the day-end report printed locally or by the hub.
#include "base/clock.h"
#include "base/hub_route.h"
#include "domain/fiscal_device.h"
#include "fiscal/day_report.h"
#include "fiscal/z_hub.h"
#include "fiscal/z_pending_queue.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuvel::fiscal {

enum class ReportSource { HUB, LOCAL };
BOOST_DESCRIBE_ENUM(ReportSource, HUB, LOCAL)

struct SourcedReport {
  ReportSource source = ReportSource::HUB;
  boost::json::object report; // a day report as written by dayReportJson
};

struct ZInformation {
  std::string zNo;
  ZComparison comparison;
};

struct ZOutcome {
  std::string zNo;
  ZComparison comparison;
  std::optional<std::string> zReportId; // nothing when the hub could not store it
  Printed printed = Printed::OFFLINE;
};

// What a local printer gets: the report, the device's name, the time of printing and the Z when
// there is one. It answers whether it printed.
struct LocalDayEndPrint {
  boost::json::object report;
  std::string deviceName;
  std::string printedAt;
  std::optional<ZInformation> z;
};
using LocalDayEndPrinter = std::function<void(const LocalDayEndPrint&, std::function<void(bool printed)>)>;

struct DayEndSide {
  // The kiosk reads its own report (DEVICE) and falls back to its checks; the counter prints the
  // store's report (STORE) and does not fall back.
  ReportScope scope = ReportScope::DEVICE;
  std::string deviceId;
  std::string deviceName; // "Kiosk" or "Kasa" on printed reports
  std::string fiscalDeviceId;
  std::optional<std::string> deviceSerial; // of the fiscal device, when known
};

DayEndSide kioskDayEnd(std::string deviceId, std::string fiscalDeviceId);
DayEndSide counterDayEnd(std::string deviceId, std::string fiscalDeviceId);
// The key of the pending Z queue of each side.
std::string pendingZKey(const DayEndSide& side);

class DayReportService {
public:
  struct Parts {
    HubSend hub;
    domain::FiscalDevice& fiscal;
    PendingZQueue& pending;
    const Clock& clock;
    std::function<std::vector<domain::Check>()> knownChecks;
    std::function<std::optional<std::string>(const std::string& campaignId)> campaignName; // may be empty
    LocalDayEndPrinter localPrinter; // empty without a printer of its own
  };

  DayReportService(Parts parts, DayEndSide side);

  void report(const std::string& businessDate, std::function<void(std::optional<SourcedReport>)> done);
  void days(std::function<void(boost::json::array)> done);
  void print(const std::string& businessDate, std::optional<std::string> zReportId, std::optional<ZInformation> z,
             std::function<void(Printed)> done);
  void xReport(domain::DeviceReply<std::monostate> done);
  // A failing device stops the flow before anything is stored; its failure comes back as it is.
  void zReport(std::function<void(domain::DeviceResult<ZOutcome>)> done);
  void sendZ(const std::string& businessDate, const ZResult& result, HubDone<StoredZ> done);
  void retryPendingZ(std::function<void(std::size_t remaining)> done);

private:
  SourcedReport localReport(const std::string& businessDate) const;
  void zTaken(const std::string& businessDate, const ZResult& result, std::function<void(domain::DeviceResult<ZOutcome>)> done);

  Parts parts_;
  DayEndSide side_;
  HubCaller hub_;
};

} // namespace kuvel::fiscal
