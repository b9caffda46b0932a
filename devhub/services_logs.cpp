/*
 * Serves the log page with one query on the logs table, filtered by scope and level, newest first
 * and capped at maxEntries rows.
 */
#include "devhub/services_logs.h"

#include "devhub/answers.h"

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

constexpr std::int64_t maxEntries = 300;

} // namespace

std::optional<ServerResponse> LogViewArea::answer(const Device& device, const ServerRequest& request, const json::value&) {
  if (pathOf(request.target) != "/v1/logs/view" || request.method != "GET") return std::nullopt;
  // Both query values have defaults (DEVICE, false), and a value that is given must be one of the
  // two exact spellings.
  const auto scope = queryValue(request.target, "scope").value_or("DEVICE");
  const auto problems = queryValue(request.target, "problemsOnly").value_or("false");
  if (scope != "DEVICE" && scope != "STORE") return refusal(400, "BAD_REQUEST", "Kapsam DEVICE ya da STORE olmalı.");
  if (problems != "true" && problems != "false") return refusal(400, "BAD_REQUEST", "problemsOnly true ya da false olmalı.");

  // One statement covers both scopes and both filters: scope STORE bypasses the device test, and
  // problemsOnly false bypasses the level test.
  SqliteStatement read(store_.db(),
                       "SELECT id, deviceId, level, message, occurredAt FROM logs WHERE (? = 'STORE' OR deviceId = ?)"
                       " AND (? = 'false' OR level IN ('WARN', 'ERROR')) ORDER BY occurredAt DESC, id DESC LIMIT ?");
  read.bind(1, scope).bind(2, device.deviceId).bind(3, problems).bind(4, maxEntries);
  json::array logs;
  while (read.step()) {
    logs.push_back({{"id", read.text(0)}, {"deviceId", read.text(1)}, {"level", read.text(2)}, {"message", read.text(3)}, {"occurredAt", read.text(4)}});
  }
  return jsonAnswer(200, json::object{{"logs", std::move(logs)}});
}

} // namespace kuvel::devhub
