/*
 * Thin wrappers over the hub for the day end: each builds a path or body and hands a parser and
 * the caller's callback to HubCaller. sendZReport needs both the stored id and a readable
 * comparison; the report fetches pass the hub's JSON through, and printDayEndOnHub maps the hub's
 * result to Printed.
 */
#include "fiscal/z_hub.h"

namespace kuvel::fiscal {
namespace json = boost::json;

void sendZReport(HubCaller& hub, const std::string& fiscalDeviceId, const std::string& businessDate, const ZResult& result,
                 HubDone<StoredZ> done) {
  const json::object body{{"fiscalDeviceId", fiscalDeviceId}, {"businessDate", businessDate}, {"result", zResultJson(result)}};
  hub.post<StoredZ>(
      "/v1/z-reports", body,
      [](const json::value& answer) -> std::optional<StoredZ> {
        auto id = textAt(answer, "id");
        const auto* comparison = memberOf(answer, "comparison");
        auto read = comparison ? readZComparison(*comparison) : std::nullopt;
        // A missing id or an unreadable comparison makes the parser return nothing.
        if (!id || !read) return std::nullopt;
        return StoredZ{std::move(*id), *read};
      },
      std::move(done));
}

void fetchDayReport(HubCaller& hub, const std::string& businessDate, ReportScope scope, HubDone<json::object> done) {
  // The scope goes into the query by its enum name, e.g. DEVICE or STORE.
  hub.get<json::object>(pathWithQuery("/v1/reports/day", {{"date", businessDate}, {"scope", std::string(enumName(scope))}}), wholeObject,
                        std::move(done));
}

void fetchSummaryReport(HubCaller& hub, const std::string& from, const std::string& to, ReportScope scope, HubDone<json::object> done) {
  hub.get<json::object>(pathWithQuery("/v1/reports/summary", {{"from", from}, {"to", to}, {"scope", std::string(enumName(scope))}}), wholeObject,
                        std::move(done));
}

void fetchReportDays(HubCaller& hub, ReportScope scope, HubDone<json::array> done) {
  // The answer is read from its days member, at most 62 entries as asked by the limit.
  hub.get<json::array>(pathWithQuery("/v1/reports/days", {{"scope", std::string(enumName(scope))}, {"limit", "62"}}), arrayNamed("days"),
                       std::move(done));
}

void printDayEndOnHub(HubCaller& hub, const DayEndPrint& request, std::function<void(Printed)> done) {
  json::object body{{"slipType", "DAY_END_REPORT"},
                    {"businessDate", request.businessDate},
                    {"scope", enumName(request.scope)},
                    {"deviceName", request.deviceName}};
  // zReportId is added only when the request has one.
  putIfGiven(body, "zReportId", request.zReportId);
  hub.post<Accepted>("/v1/print", body, acceptAny, [done = std::move(done)](HubResult<Accepted> result) {
    // No answer at all is OFFLINE; an answer that is not ok is NO_PRINTER.
    if (!result.answered()) return done(Printed::OFFLINE);
    done(result.ok() ? Printed::PRINTED : Printed::NO_PRINTER);
  });
}

} // namespace kuvel::fiscal
