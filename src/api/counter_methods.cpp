#include "api/counter_methods.h"

#include "domain/check_json.h"
#include "runtime/fiscal_status.h"

namespace json = boost::json;

namespace kuvel::api {
namespace counter {

json::object refused(std::string message) { return {{"ok", false}, {"message", std::move(message)}}; }

json::object refusedWithCode(std::string code, std::string message) {
  return {{"ok", false}, {"code", std::move(code)}, {"message", std::move(message)}};
}

void withRuntime(runtime::Boot& boot, const Reply& reply, const std::function<void(runtime::SaleRuntime&)>& method) {
  auto* runtime = boot.saleRuntime();
  if (!runtime) return reply.result(refused("Kasa yapılandırılmamış"));
  method(*runtime);
}

std::optional<std::string> textParam(const json::object& params, std::string_view name) {
  const auto* value = params.if_contains(name);
  return value && value->is_string() ? std::optional<std::string>(std::string(value->get_string())) : std::nullopt;
}

std::optional<std::int64_t> integerParam(const json::object& params, std::string_view name) {
  const auto* value = params.if_contains(name);
  return value && value->is_int64() ? std::optional(value->get_int64()) : std::nullopt;
}

json::value currentCheck(runtime::SaleRuntime& runtime) {
  const auto* check = runtime.session().current();
  return check ? domain::checkToJson(*check) : json::value(nullptr);
}

json::object withCheck(runtime::SaleRuntime& runtime) { return {{"ok", true}, {"check", currentCheck(runtime)}}; }

void act(const Reply& reply, runtime::SaleRuntime& runtime, const std::function<void()>& action) {
  try {
    action();
    reply.result(withCheck(runtime));
  } catch (const DomainError& error) {
    reply.result(refusedWithCode(error.code(), error.what()));
  }
}

std::optional<std::optional<std::string>> guarded(runtime::SaleRuntime& runtime, const Reply& reply, std::string_view permission,
                                                  const json::object& params, std::optional<staff::DiscountAmounts> amounts) {
  const auto pin = textParam(params, "approvingPin");
  const auto result = runtime.staff().guard(permission, amounts, pin ? std::optional<std::string_view>(*pin) : std::nullopt);
  if (result.ok) return result.approvedBy;
  json::object answer{{"ok", false}, {"message", result.message}};
  if (result.needsApproval) answer["needsApproval"] = *result.needsApproval;
  if (result.retryAfterSeconds) answer["retryAfterSeconds"] = *result.retryAfterSeconds;
  reply.result(answer);
  return std::nullopt;
}

void logStaffAction(runtime::SaleRuntime& runtime, std::string_view action, const std::optional<std::string>& approvedBy) {
  auto* log = runtime.log();
  if (!log) return;
  const auto* person = runtime.staff().current();
  json::object context{{"kind", "STAFF"}, {"action", action}};
  context["userId"] = person ? json::value(person->userId) : json::value(nullptr);
  context["approvedByUserId"] = approvedBy ? json::value(*approvedBy) : json::value(nullptr);
  std::string text(action);
  text += ": " + (person ? person->fullName : std::string("giriş yapılmamış"));
  if (approvedBy) text += " (onaylayan " + *approvedBy + ")";
  log->add(LogLevel::Info, text, std::move(context), runtime.clock().now());
}

} // namespace counter

void addCounterMethods(ScreenApi& api, runtime::Boot& boot) {
  counter::addSessionMethods(api, boot);
  counter::addSessionPaymentMethods(api, boot);
  counter::addCatalogMethods(api, boot);
  counter::addChecksMethods(api, boot);
  counter::addStaffMethods(api, boot);
  counter::addConfigMethods(api, boot);

  auto& events = boot.saleEvents;
  events.checksChanged = [&api](const std::vector<std::string>& ids) {
    json::array list;
    for (const auto& id : ids) list.emplace_back(id);
    api.push("checks.changed", json::object{{"checkIds", std::move(list)}});
  };
  events.catalogChanged = [&api](std::int64_t version) { api.push("catalog.changed", json::object{{"version", version}}); };
  events.availabilityChanged = [&api](const json::array& soldOut) { api.push("availability.changed", json::object{{"soldOut", soldOut}}); };
  events.calls = [&api](const json::array& calls) { api.push("calls.incoming", json::object{{"calls", calls}}); };
  events.autoZ = [&api](bool ok, const std::string& text) { api.push("autoZ.result", json::object{{"ok", ok}, {"message", text}}); };
  events.tsm = [&api](const fiscal::TsmNotice& notice) {
    api.push("tsm.results", json::object{{"results", json::array{json::object{{"ok", notice.ok}, {"message", notice.text}}}}});
  };
  events.fiscalBadge = [&api, &boot](const domain::FiscalSnapshot& snapshot) {
    const auto* sale = boot.saleRuntime();
    api.push("fiscal.badge", json::object{{"status", runtime::fiscalStatusJson(snapshot.status)},
                                          {"cardsAccepted", sale == nullptr || sale->takesCards()}});
  };
}

} // namespace kuvel::api
