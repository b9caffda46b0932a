/*
 * Wraps the store-level hub routes: staff roster, caller-ID calls, fiscal device status, kitchen
 * context, checks by date, kiosk look and logs. Private readers turn answers into typed values and
 * give nothing when a required part is missing; isFlatMap and isFiscalStatus vet the free-form
 * JSON of a fiscal report before it leaves the device. Methods that take input run it through a
 * RequestCheck and, on refusal, answer through `done` without calling the hub.
 */
#include "sync/hub_api_store.h"

#include "base/turkish_text.h"
#include "sync/hub_api_checks.h"

namespace json = boost::json;

namespace kuvel::sync {
namespace {

std::optional<StaffRoster> readRoster(const json::value& body) {
  // The `staff` array is required; `policy` is kept only as objectAt yields it, so a roster
  // without one still reads.
  auto staff = arrayAt(body, "staff");
  if (!staff) return std::nullopt;
  return StaffRoster{std::move(*staff), objectAt(body, "policy")};
}

std::optional<std::vector<ReportedCall>> readCalls(const json::value& body) {
  const auto calls = arrayAt(body, "calls");
  if (!calls) return std::nullopt;
  std::vector<ReportedCall> out;
  // Any call lacking `seq` or `phone` rejects the whole list; a missing `receivedAt` becomes "".
  for (const auto& call : *calls) {
    const auto seq = integerAt(call, "seq");
    const auto phone = textAt(call, "phone");
    if (!seq || !phone) return std::nullopt;
    out.push_back({*seq, *phone, textAt(call, "line"), textAt(call, "receivedAt").value_or("")});
  }
  return out;
}

// A map whose values are texts of at most `maxText` characters, numbers, booleans or nulls; or null.
bool isFlatMap(const json::value& value, std::size_t maxText) {
  // Null passes; a non-object fails; nested arrays or objects inside fail at once. Texts are
  // length-checked with the key as field name, e.g. {"port": 9100, "host": "..."} passes for
  // `connection` when the host is at most 200 characters, {"x": [1]} fails.
  if (value.is_null()) return true;
  if (!value.is_object()) return false;
  RequestCheck check;
  for (const auto& [key, entry] : value.get_object()) {
    if (entry.is_string()) check.text(std::string_view(entry.get_string()), 0, maxText, key);
    else if (!entry.is_number() && !entry.is_bool() && !entry.is_null()) return false;
  }
  // Text problems collect in the check rather than stopping at the first; the answer is whether
  // any was found.
  return !check.problem();
}

bool isFiscalStatus(const json::value& status) {
  // Null passes; otherwise `connected` and `paired` must both be read by booleanAt, and `message`,
  // when present and not null, must be text of at most 300 by characterCount.
  if (status.is_null()) return true;
  if (!booleanAt(status, "connected") || !booleanAt(status, "paired")) return false;
  const auto* message = memberOf(status, "message");
  return !message || message->is_null() || (message->is_string() && characterCount(std::string_view(message->get_string())) <= 300);
}

} // namespace

// STORE gives "STORE"; the only other value gives "DEVICE".
std::string scopeName(ReportScope scope) { return scope == ReportScope::STORE ? "STORE" : "DEVICE"; }

void StoreApi::staff(HubDone<StaffRoster> done) { hub_.get<StaffRoster>("/v1/staff", readRoster, std::move(done)); }

void StoreApi::reportCalls(const std::string& source, const std::vector<CallToReport>& calls, HubDone<Accepted> done) {
  RequestCheck check;
  // Source 1 to 64 characters and at most 50 calls per report.
  check.text(source, 1, 64, "Kaynak").atMost(calls.size(), 50, "arama");
  json::array entries;
  for (const auto& call : calls) {
    // Each call's checks join the same RequestCheck, so one bad call refuses the whole report;
    // `receivedAt` may be empty.
    check.text(call.phone, 3, 20, "Telefon numarası").textIfGiven(call.line, 0, 10, "Hat").text(call.receivedAt, 0, 40, "Arama zamanı");
    entries.push_back({{"phone", call.phone}, {"line", textOrNull(call.line)}, {"receivedAt", call.receivedAt}});
  }
  if (check.refused(done)) return;
  hub_.post<Accepted>("/v1/calls", json::object{{"source", source}, {"calls", std::move(entries)}}, acceptAny, std::move(done));
}

void StoreApi::callsAfter(std::int64_t seq, HubDone<std::vector<ReportedCall>> done) {
  RequestCheck check;
  // The sequence must be non-negative; calls are asked for after it.
  if (check.integer(seq, 0, INT64_MAX, "Sıra numarası").refused(done)) return;
  hub_.get<std::vector<ReportedCall>>(pathWithQuery("/v1/calls", {{"after", std::to_string(seq)}}), readCalls, std::move(done));
}

void StoreApi::reportFiscalStatus(const FiscalStatusReport& report, HubDone<Accepted> done) {
  RequestCheck check;
  // The kind must be one of the listed device types; `capabilities` is only checked to be an
  // object or null, not inside.
  check.oneOf(report.kind, {"NONE", "GMP3", "TSM", "PAVO_REST", "MOCK"}, "Mali cihaz türü")
      .textIfGiven(report.serial, 0, 40, "Seri numarası")
      .textIfGiven(report.model, 0, 80, "Model")
      .textIfGiven(report.software, 0, 80, "Yazılım sürümü")
      .textIfGiven(report.appVersion, 0, 40, "Uygulama sürümü")
      .require(isFlatMap(report.connection, 200), "Bağlantı bilgisi geçersiz.")
      .require(isFlatMap(report.options, 40), "Seçenekler geçersiz.")
      .require(isFiscalStatus(report.status), "Cihaz durumu geçersiz.")
      .require(report.capabilities.is_null() || report.capabilities.is_object(), "Cihaz yetenekleri geçersiz.");
  if (check.refused(done)) return;
  // Absent optional texts go as null; the JSON members are forwarded exactly as given.
  const json::object body{{"kind", report.kind},           {"serial", textOrNull(report.serial)},
                          {"model", textOrNull(report.model)}, {"software", textOrNull(report.software)},
                          {"connection", report.connection}, {"options", report.options},
                          {"status", report.status},         {"capabilities", report.capabilities},
                          {"appVersion", textOrNull(report.appVersion)}};
  hub_.post<Accepted>("/v1/fiscal/report", body, acceptAny, std::move(done));
}

void StoreApi::kitchenContext(HubDone<json::object> done) { hub_.get<json::object>("/v1/kitchen-context", wholeObject, std::move(done)); }

void StoreApi::checks(const std::optional<std::string>& businessDate, ReportScope scope, HubDone<json::array> done) {
  RequestCheck check;
  // Only a given date is checked; the answer's `checks` array is the result.
  if (check.dateIfGiven(businessDate, "İş günü").refused(done)) return;
  hub_.get<json::array>(pathWithQuery("/v1/checks", {{"date", businessDate}, {"scope", scopeName(scope)}}), arrayNamed("checks"),
                         std::move(done));
}

void StoreApi::kioskOwn(HubDone<json::object> done) { hub_.get<json::object>("/v1/kiosk/own", wholeObject, std::move(done)); }

void StoreApi::saveKioskOwn(const json::object& changes, HubDone<Accepted> done) {
  // No checks here: `changes` goes to the hub as it is.
  hub_.post<Accepted>("/v1/kiosk/own", changes, acceptAny, std::move(done));
}

void StoreApi::uploadKioskPicture(const std::string& mime, const std::string& base64Data, HubDone<std::string> done) {
  RequestCheck check;
  // Only emptiness of the type and data is checked; the answer's `url` text is the result.
  if (check.require(!mime.empty(), "Görsel türü belirtilmeli.").require(!base64Data.empty(), "Görsel boş.").refused(done)) return;
  hub_.post<std::string>("/v1/kiosk/own/image", json::object{{"mime", mime}, {"data", base64Data}},
                         [](const json::value& body) { return textAt(body, "url"); }, std::move(done));
}

void StoreApi::logs(ReportScope scope, bool problemsOnly, HubDone<json::array> done) {
  // The flag is sent as the query text "true" or "false".
  hub_.get<json::array>(pathWithQuery("/v1/logs/view", {{"scope", scopeName(scope)}, {"problemsOnly", problemsOnly ? "true" : "false"}}),
                         arrayNamed("logs"), std::move(done));
}

} // namespace kuvel::sync
