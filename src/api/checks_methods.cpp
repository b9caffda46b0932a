#include "api/counter_methods.h"

#include "domain/check_json.h"

#include <boost/describe/enum_to_string.hpp>

#include <algorithm>

namespace json = boost::json;

namespace kuvel::api::counter {
namespace {

json::object summaryOf(const domain::Check& check) {
  return {{"checkId", check.id},
          {"displayNumber", check.displayNumber},
          {"status", boost::describe::enum_to_string(check.status, "")},
          {"serviceType", boost::describe::enum_to_string(check.serviceType, "")},
          {"tableId", check.tableId ? json::value(*check.tableId) : json::value(nullptr)},
          {"totalMinor", check.totals.totalMinor},
          {"paidMinor", check.totals.paidMinor},
          {"openedAt", check.openedAt},
          {"lineCount", check.lines.size()}};
}

} // namespace

void addChecksMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("checks.list", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto* date = params.if_contains("date");
      const std::string businessDate = date && date->is_string() ? std::string(date->get_string()) : runtime.businessDate();
      const auto* status = params.if_contains("status");
      auto checks = runtime.knownChecks();
      std::ranges::sort(checks, [](const auto& a, const auto& b) { return a.openedAt < b.openedAt; });
      json::array list;
      for (const auto& check : checks) {
        if (check.businessDate != businessDate) continue;
        auto summary = summaryOf(check);
        if (status && status->is_string() && summary.at("status") != *status) continue;
        list.push_back(std::move(summary));
      }
      reply.result(json::object{{"ok", true}, {"businessDate", businessDate}, {"checks", std::move(list)}});
    });
  });
  api.add("checks.get", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto* id = params.if_contains("checkId");
      const auto check = id && id->is_string() ? runtime.lookupCheck(std::string(id->get_string())) : std::nullopt;
      if (!check) return reply.result(refused("Adisyon bulunamadı."));
      reply.result(json::object{{"ok", true}, {"check", domain::checkToJson(*check)}});
    });
  });
}

} // namespace kuvel::api::counter
