/*
 * Runs a kiosk's or a counter's day end. The report is read from the hub and, on a kiosk only,
 * built from local checks when the hub fails. Printing goes to the local printer when one is
 * configured and to the hub otherwise. A Z is taken on the fiscal device and sent to the hub; it
 * is printed with the hub's id, or, when the hub does not take it, queued in the pending store and
 * compared locally, and retryPendingZ resends the queue later.
 */
#include "fiscal/day_report_service.h"

#include "base/instant.h"
#include "events/business_date.h"

namespace kuvel::fiscal {
namespace json = boost::json;

DayEndSide kioskDayEnd(std::string deviceId, std::string fiscalDeviceId) {
  // The kiosk side is DEVICE-scoped and labelled "Kiosk"; the serial starts unknown.
  return {ReportScope::DEVICE, std::move(deviceId), "Kiosk", std::move(fiscalDeviceId), std::nullopt};
}

DayEndSide counterDayEnd(std::string deviceId, std::string fiscalDeviceId) {
  return {ReportScope::STORE, std::move(deviceId), "Kasa", std::move(fiscalDeviceId), std::nullopt};
}

std::string pendingZKey(const DayEndSide& side) {
  // The counter uses one fixed key for the store; each kiosk's key embeds its deviceId, so two
  // kiosks never share a queue.
  return side.scope == ReportScope::STORE ? "pos:pending-z" : "kiosk:" + side.deviceId + ":pendingZ";
}

// hub_ is built from parts_.hub after parts_ has been moved in. This works because parts_ is
// declared before hub_; swapping those members would build hub_ from a moved-from Parts.
DayReportService::DayReportService(Parts parts, DayEndSide side) : parts_(std::move(parts)), side_(std::move(side)), hub_(parts_.hub) {}

SourcedReport DayReportService::localReport(const std::string& businessDate) const {
  DayReportOptions options;
  options.businessDate = businessDate;
  // Only this device's checks, for the single date given.
  options.deviceId = side_.deviceId;
  options.campaignName = parts_.campaignName;
  const auto checks = parts_.knownChecks();
  return {ReportSource::LOCAL, dayReportJson(aggregateDayReport(checks, options)).as_object()};
}

void DayReportService::report(const std::string& businessDate, std::function<void(std::optional<SourcedReport>)> done) {
  fetchDayReport(hub_, businessDate, side_.scope, [this, businessDate, done = std::move(done)](HubResult<json::object> answer) {
    // A hub answer wins in either scope.
    if (const auto* report = answer.value()) return done(SourcedReport{ReportSource::HUB, *report});
    // The counter's report covers the whole store, which only the hub knows.
    if (side_.scope == ReportScope::STORE) return done(std::nullopt);
    // Kiosk fallback: the report is tagged LOCAL so callers can tell it from the hub's.
    done(localReport(businessDate));
  });
}

void DayReportService::days(std::function<void(json::array)> done) {
  // Always asks for DEVICE-scoped days, even on a counter; a failed call yields an empty array
  // rather than no answer.
  fetchReportDays(hub_, ReportScope::DEVICE, [done = std::move(done)](HubResult<json::array> answer) {
    done(answer.value() ? *answer.value() : json::array());
  });
}

void DayReportService::print(const std::string& businessDate, std::optional<std::string> zReportId, std::optional<ZInformation> z,
                             std::function<void(Printed)> done) {
  // Without a local printer the hub prints using zReportId; the z argument is used only on the
  // local path.
  if (!parts_.localPrinter) return printDayEndOnHub(hub_, {businessDate, side_.scope, side_.deviceName, std::move(zReportId)}, std::move(done));
  report(businessDate, [this, z = std::move(z), done = std::move(done)](std::optional<SourcedReport> read) {
    // No report means a counter with the hub away, reported as OFFLINE without trying the printer.
    if (!read) return done(Printed::OFFLINE);
    LocalDayEndPrint job{std::move(read->report), side_.deviceName, formatInstant(parts_.clock.now()), z};
    parts_.localPrinter(job, [done](bool printed) { done(printed ? Printed::PRINTED : Printed::NO_PRINTER); });
  });
}

void DayReportService::xReport(domain::DeviceReply<std::monostate> done) { parts_.fiscal.printXReport(std::move(done)); }

void DayReportService::zReport(std::function<void(domain::DeviceResult<ZOutcome>)> done) {
  // The business date comes from the clock at request time and is empty when none can be derived;
  // that value is then sent with the Z.
  const std::string businessDate = events::businessDate(parts_.clock.now()).value_or("");
  parts_.fiscal.printZReport([this, businessDate, done = std::move(done)](domain::DeviceResult<domain::ZReportResult> answer) {
    // A device failure is passed back untouched, and nothing reaches the hub or the queue.
    if (const auto* failure = std::get_if<domain::DeviceFailure>(&answer)) return done(*failure);
    zTaken(businessDate, zResultOf(std::get<domain::ZReportResult>(answer), side_.deviceSerial), done);
  });
}

void DayReportService::zTaken(const std::string& businessDate, const ZResult& result, std::function<void(domain::DeviceResult<ZOutcome>)> done) {
  sendZ(businessDate, result, [this, businessDate, result, done = std::move(done)](HubResult<StoredZ> answer) {
    if (const auto* stored = answer.value()) {
      // printed starts as OFFLINE and is replaced by whatever print reports.
      ZOutcome outcome{result.zNo, stored->comparison, stored->id, Printed::OFFLINE};
      return print(businessDate, stored->id, ZInformation{result.zNo, stored->comparison}, [outcome, done](Printed printed) mutable {
        outcome.printed = printed;
        done(outcome);
      });
    }
    // The hub did not store it. The Z is queued for retryPendingZ and compared against local
    // checks instead; nothing is printed and zReportId stays empty.
    parts_.pending.append({businessDate, result});
    const auto checks = parts_.knownChecks();
    done(ZOutcome{result.zNo, compareZ(result, side_.fiscalDeviceId, checks, side_.deviceSerial), std::nullopt, Printed::OFFLINE});
  });
}

void DayReportService::sendZ(const std::string& businessDate, const ZResult& result, HubDone<StoredZ> done) {
  sendZReport(hub_, side_.fiscalDeviceId, businessDate, result, std::move(done));
}

void DayReportService::retryPendingZ(std::function<void(std::size_t)> done) {
  parts_.pending.retry(
      [this](const PendingZ& entry, std::function<void(bool)> stored) {
        // An entry counts as stored only when the hub's answer is ok; done receives the number
        // still queued.
        sendZ(entry.businessDate, entry.result, [stored = std::move(stored)](HubResult<StoredZ> answer) { stored(answer.ok()); });
      },
      std::move(done));
}

} // namespace kuvel::fiscal
