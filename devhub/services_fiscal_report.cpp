/*
 * Stores what each counter reports about its fiscal device. The constructor creates
 * `fiscal_reports`. `answer` takes only POST /v1/fiscal/report, checks the body's shape with
 * `validReport` and stores the serialized body with its receipt time. The row is keyed by the
 * sending device's id, so each report replaces that device's previous one.
 */
#include "devhub/services_fiscal_report.h"

#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include "base/instant.h"

#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// null, or an object whose values are texts of at most `maxText`, numbers, Booleans or null.
bool isFlatMap(const json::value* value, std::size_t maxText) {
  // An absent map is allowed; nested objects and arrays inside one are not.
  if (fields::absent(value)) return true;
  if (!value->is_object()) return false;
  for (const auto& entry : value->get_object()) {
    const auto& v = entry.value();
    if (!(v.is_null() || v.is_bool() || v.is_number() || fields::isText(&v, 0, maxText))) return false;
  }
  return true;
}

// When present, `status` must carry both Booleans, while `message` may be absent or up to 300
// characters.
bool isStatus(const json::value* value) {
  if (fields::absent(value)) return true;
  return value->is_object() && fields::isBool(fields::member(*value, "connected")) && fields::isBool(fields::member(*value, "paired")) &&
         fields::isOptionalText(fields::member(*value, "message"), 300);
}

// `kind` must be one of the five listed texts. `capabilities` is only required to be an object,
// and its contents are not inspected. Members not named here are not rejected, so they are stored
// too.
bool validReport(const json::value& body) {
  const auto* capabilities = fields::member(body, "capabilities");
  return body.is_object() && fields::isOneOf(fields::member(body, "kind"), {"NONE", "GMP3", "TSM", "PAVO_REST", "MOCK"}) &&
         fields::isOptionalText(fields::member(body, "serial"), 40) && fields::isOptionalText(fields::member(body, "model"), 80) &&
         fields::isOptionalText(fields::member(body, "software"), 80) && isFlatMap(fields::member(body, "connection"), 200) &&
         isFlatMap(fields::member(body, "options"), 40) && isStatus(fields::member(body, "status")) &&
         (fields::absent(capabilities) || capabilities->is_object()) && fields::isOptionalText(fields::member(body, "appVersion"), 40);
}

} // namespace

FiscalReportArea::FiscalReportArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {
  store_.db().exec("CREATE TABLE IF NOT EXISTS fiscal_reports (deviceId TEXT PRIMARY KEY, report TEXT NOT NULL, receivedAt TEXT NOT NULL)");
}

std::optional<ServerResponse> FiscalReportArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  if (pathOf(request.target) != "/v1/fiscal/report" || request.method != "POST") return std::nullopt;
  // A single generic refusal covers every failed check; it does not say which field failed.
  if (!validReport(body)) {
    return refusal(400, "BAD_REQUEST", "Yazarkasa durum raporu geçersiz: tür, seri no, model, bağlantı ve durum alanlarını kontrol edin.");
  }
  // `INSERT OR REPLACE` on the primary key keeps exactly one row per device.
  SqliteStatement(store_.db(), "INSERT OR REPLACE INTO fiscal_reports (deviceId, report, receivedAt) VALUES (?, ?, ?)")
      .bind(1, device.deviceId)
      .bind(2, json::serialize(body))
      .bind(3, formatInstant(clock_.now()))
      .run();
  return jsonAnswer(200, json::object{{"ok", true}});
}

} // namespace kuvel::devhub
