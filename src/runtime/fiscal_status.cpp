/*
 * Builds the JSON body that describes the counter's fiscal device and sends it to the hub on
 * timers. fiscalStatusReport picks connection and option fields by the configured kind and adds
 * the device's identity, status and capabilities from a snapshot. FiscalStatusReporter asks for a
 * snapshot, passes it to the optional onSnapshot hook, builds the body from the current
 * configuration and posts it. A running_ flag allows one report in flight. Callbacks hold a weak
 * pointer to alive_, so answers arriving after destruction do nothing.
 */
#include "runtime/fiscal_status.h"

#include <boost/describe/enum_to_string.hpp>
#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

// Only string values survive; a number or object under the name becomes null.
json::value textOrNull(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value && value->is_string() ? *value : json::value(nullptr);
}

json::value valueOrNull(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value ? *value : json::value(nullptr);
}

} // namespace

// No status gives null, and a missing message is sent as null.
json::value fiscalStatusJson(const std::optional<domain::FiscalStatus>& status) {
  if (!status) return nullptr;
  return json::object{{"connected", status->connected},
                      {"paired", status->paired},
                      {"message", status->message ? json::value(*status->message) : json::value(nullptr)}};
}

json::value capabilitiesJson(const std::optional<domain::FiscalCapabilities>& capabilities) {
  if (!capabilities) return nullptr;
  json::array providers;
  for (const auto& provider : capabilities->mealCardProviders) providers.emplace_back(provider);
  // The rounding mode is written by name; a value with no described name is sent as
  // "PER_RATE_TOTAL".
  return json::object{{"vendor", capabilities->vendor},
                      {"lastTransactionQuery", capabilities->lastTransactionQuery},
                      {"mealCardProviders", std::move(providers)},
                      {"maxLineNameLength", capabilities->maxLineNameLength},
                      {"maxLines", capabilities->maxLines},
                      {"mixedPayments", capabilities->mixedPayments},
                      {"refunds", capabilities->refunds},
                      {"eDocument", capabilities->eDocument},
                      {"accountCollection", capabilities->accountCollection},
                      {"taxRoundingMode", boost::describe::enum_to_string(capabilities->taxRoundingMode, "PER_RATE_TOTAL")}};
}

json::object fiscalStatusReport(const json::value& fiscalConfig, const domain::FiscalSnapshot& snapshot) {
  static const json::object none;
  // A configuration that is not an object is read as empty, which gives kind "NONE" with null
  // connection and options. Any unrecognised kind gives the same result.
  const auto& fiscal = fiscalConfig.is_object() ? fiscalConfig.get_object() : none;
  const auto kind = textOrNull(fiscal, "kind");
  json::value connection = nullptr;
  json::value options = nullptr;
  std::string kindName = "NONE";
  if (kind == "PAVO_REST") {
    kindName = "PAVO_REST";
    connection = json::object{{"host", valueOrNull(fiscal, "host")}, {"port", valueOrNull(fiscal, "port")}};
    const auto width = textOrNull(fiscal, "receiptWidth");
    // A receiptWidth that is missing or not a string is sent as "58mm".
    options = json::object{{"receiptWidth", width.is_null() ? json::value("58mm") : width},
                           {"merchantCopy", valueOrNull(fiscal, "merchantCopy")},
                           {"tsmMode", textOrNull(fiscal, "tsmMode")}};
  } else if (kind == "GMP3") {
    kindName = "GMP3";
    connection = json::object{{"bridgeUrl", valueOrNull(fiscal, "bridgeUrl")}};
    options = json::object{{"tsmMode", textOrNull(fiscal, "tsmMode")}};
  } else if (kind == "TSM") {
    kindName = "TSM";
    options = json::object{{"tsmMode", textOrNull(fiscal, "mode")}};
  }
  // Serial, model and software are each null when the snapshot has no device info.
  const auto& info = snapshot.info;
  return {{"kind", kindName},
          {"connection", std::move(connection)},
          {"options", std::move(options)},
          {"serial", info ? json::value(info->serial) : json::value(nullptr)},
          {"model", info ? json::value(info->model) : json::value(nullptr)},
          {"software", info ? json::value(info->software) : json::value(nullptr)},
          {"status", fiscalStatusJson(snapshot.status)},
          {"capabilities", capabilitiesJson(snapshot.capabilities)},
          {"appVersion", kAppVersion}};
}

FiscalStatusReporter::~FiscalStatusReporter() {
  *alive_ = false;
  // Both timers are cancelled so that neither callback runs on a destroyed reporter.
  if (periodic_) parts_.scheduler.cancel(*periodic_);
  if (soon_) parts_.scheduler.cancel(*soon_);
}

void FiscalStatusReporter::start() {
  // The first report is a one-off, and the periodic chain starts alongside it.
  soon_ = parts_.scheduler.after(kFiscalStatusFirst, [this] { report(); });
  schedule();
}

void FiscalStatusReporter::schedule() {
  // Each periodic report schedules the next only when its own timer fires, so only one periodic
  // timer is pending at a time.
  periodic_ = parts_.scheduler.after(kFiscalStatusInterval, [this] {
    report();
    schedule();
  });
}

void FiscalStatusReporter::configChanged() {
  // A pending delayed report is replaced, so several changes in quick succession give one report 3
  // s after the last.
  if (soon_) parts_.scheduler.cancel(*soon_);
  soon_ = parts_.scheduler.after(kFiscalStatusAfterChange, [this] { report(); });
}

void FiscalStatusReporter::report() {
  // A call while a report is in flight is dropped, not queued; the next timer brings the next
  // report.
  if (running_) return;
  running_ = true;
  const std::weak_ptr<bool> alive = alive_;
  parts_.snapshot([this, alive](domain::FiscalSnapshot snapshot) {
    if (alive.expired()) return;
    if (parts_.onSnapshot) parts_.onSnapshot(snapshot);
    const auto body = fiscalStatusReport(parts_.fiscalConfig(), snapshot);
    parts_.hub("POST", "/v1/fiscal/report", json::serialize(body), [this, alive](std::optional<HubAnswer>) {
      if (alive.expired()) return;
      // The flag clears on any answer, including none, so a failed post does not block later
      // reports.
      running_ = false;
    });
  });
}

} // namespace kuvel::runtime
