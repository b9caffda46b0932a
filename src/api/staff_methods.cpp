#include "api/counter_methods.h"

#include "staff/permissions.h"

namespace json = boost::json;

namespace kuvel::api::counter {
namespace {

// A person as the screens see them: never the PIN hash.
json::value personOf(const staff::StaffMember* person) {
  if (!person) return nullptr;
  return json::object{{"userId", person->userId}, {"fullName", person->fullName}, {"role", person->role}};
}

json::object staffState(runtime::SaleRuntime& runtime) {
  auto& roster = runtime.staff();
  json::array permissions;
  for (const auto& permission : staff::permissions()) {
    if (roster.can(permission.key)) permissions.emplace_back(permission.key);
  }
  return {{"ok", true}, {"enabled", roster.enabled()}, {"current", personOf(roster.current())}, {"permissions", std::move(permissions)}};
}

// A discount's amount and what it is taken off. One without the other counts the missing one as 0,
// which no percent limit allows alone.
std::optional<staff::DiscountAmounts> amountsOf(const json::object& params) {
  const auto amount = integerParam(params, "amountMinor");
  const auto base = integerParam(params, "baseMinor");
  if (!amount && !base) return std::nullopt;
  return staff::DiscountAmounts{amount.value_or(0), base.value_or(0)};
}

} // namespace

void addStaffMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("staff.state", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) { reply.result(staffState(runtime)); });
  });
  api.add("staff.signIn", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto pin = textParam(params, "pin").value_or("");
      const auto result = runtime.staff().login(pin);
      if (!result.ok) {
        auto answer = refused(result.message);
        if (result.retryAfterSeconds) answer["retryAfterSeconds"] = *result.retryAfterSeconds;
        return reply.result(answer);
      }
      reply.result(json::object{{"ok", true}, {"user", personOf(result.staff ? &*result.staff : nullptr)}});
    });
  });
  api.add("staff.signOut", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      runtime.staff().logout();
      reply.result(json::object{{"ok", true}});
    });
  });
  api.add("staff.approvals", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto* offered = params.if_contains("offered");
      runtime.staff().offerApprovals(offered && offered->is_bool() && offered->get_bool());
      reply.result(json::object{{"ok", true}});
    });
  });
  api.add("staff.guard", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto permission = textParam(params, "permission").value_or("");
      const auto pin = textParam(params, "approvingPin");
      const auto result = runtime.staff().guard(permission, amountsOf(params), pin ? std::optional<std::string_view>(*pin) : std::nullopt);
      json::object answer{{"ok", result.ok}, {"message", result.message}};
      if (result.approvedBy) answer["approvedBy"] = true; // who approved stays in the core
      if (result.needsApproval) answer["needsApproval"] = *result.needsApproval;
      if (result.retryAfterSeconds) answer["retryAfterSeconds"] = *result.retryAfterSeconds;
      reply.result(answer);
    });
  });
  boot.saleEvents.staffChanged = [&api, &boot] {
    if (auto* runtime = boot.saleRuntime()) api.push("staff.changed", staffState(*runtime));
  };
}

} // namespace kuvel::api::counter
