#include "api/counter_methods.h"

#include "domain/check_json.h"

namespace json = boost::json;

namespace kuvel::api::counter {
namespace {

json::object payAnswer(runtime::SaleRuntime& runtime, const domain::PayResult& result) {
  json::array ids;
  for (const auto& id : result.paymentIds) ids.emplace_back(id);
  json::object answer{{"ok", result.ok}, {"message", result.message}, {"paymentId", result.paymentId}, {"paymentIds", std::move(ids)},
                      {"check", currentCheck(runtime)}};
  if (result.reason) answer["reason"] = *result.reason;
  if (result.code) answer["code"] = *result.code;
  if (result.closed) answer["closed"] = *result.closed;
  if (result.changeMinor) answer["changeMinor"] = *result.changeMinor;
  if (result.displayNumber) answer["displayNumber"] = *result.displayNumber;
  return answer;
}

domain::PayDone payReply(runtime::SaleRuntime& runtime, const Reply& reply) {
  return [&runtime, reply](domain::PayResult result) { reply.result(payAnswer(runtime, result)); };
}

// `lineIds` as given: nothing when absent (the whole check), else the texts of the list.
std::optional<std::vector<std::string>> lineIdsOf(const json::object& params) {
  const auto* list = params.if_contains("lineIds");
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& id : list->get_array()) {
    if (id.is_string()) ids.emplace_back(id.get_string());
  }
  return ids;
}

std::vector<domain::TenderRequest> tendersOf(const json::object& params) {
  std::vector<domain::TenderRequest> tenders;
  const auto* list = params.if_contains("tenders");
  if (!list || !list->is_array()) return tenders;
  for (const auto& item : list->get_array()) {
    if (!item.is_object()) continue;
    const auto& record = item.get_object();
    tenders.push_back({enumParam<PaymentType>(record, "paymentType").value_or(PaymentType::CASH), integerParam(record, "amountMinor").value_or(0),
                       integerParam(record, "tenderedMinor"), textParam(record, "provider"), textParam(record, "accountId")});
  }
  return tenders;
}

const char* settleStateName(domain::SettleState state) {
  switch (state) {
  case domain::SettleState::NOTHING: return "NOTHING";
  case domain::SettleState::PAID: return "PAID";
  case domain::SettleState::FAILED: return "FAILED";
  case domain::SettleState::UNKNOWN: return "UNKNOWN";
  }
  return "UNKNOWN";
}

json::object noCheck() { return refusedWithCode("NO_CHECK", "Açık adisyon yok."); }

void addPaying(ScreenApi& api, runtime::Boot& boot) {
  api.add("session.payCash", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      if (!guarded(runtime, reply, "payment.collect", params)) return;
      runtime.session().payCash(integerParam(params, "tenderedMinor").value_or(0), payReply(runtime, reply));
    });
  });
  api.add("session.payCard", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      if (!guarded(runtime, reply, "payment.collect", params)) return;
      runtime.session().payCard(enumParam<PaymentType>(params, "paymentType").value_or(PaymentType::CARD), payReply(runtime, reply));
    });
  });
  api.add("session.pay", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      if (!guarded(runtime, reply, "payment.collect", params)) return;
      runtime.session().pay(tendersOf(params), lineIdsOf(params), payReply(runtime, reply));
    });
  });
  api.add("session.payable", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      if (!check) return reply.result(noCheck());
      try {
        const auto portion = domain::payablePortion(*check, lineIdsOf(params));
        reply.result(json::object{{"ok", true},
                                  {"amountMinor", portion.amountMinor},
                                  {"grossMinor", portion.grossMinor},
                                  {"discountMinor", portion.discountMinor},
                                  {"partial", portion.partial}});
      } catch (const DomainError& error) {
        reply.result(refusedWithCode(error.code(), error.what()));
      }
    });
  });
}

// Payments left in flight (the device never answered): list them, ask the device, or fail them
// once staff confirm the device issued no receipt.
void addInFlight(ScreenApi& api, runtime::Boot& boot) {
  api.add("session.openPayments", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      json::array payments;
      if (check) {
        const auto all = domain::checkToJson(*check).at("payments").as_array();
        for (const auto& open : runtime.session().openPayments()) {
          for (const auto& payment : all) {
            if (payment.at("id") == json::value(open.id)) payments.push_back(payment);
          }
        }
      }
      reply.result(json::object{{"ok", true}, {"payments", std::move(payments)}});
    });
  });
  api.add("session.settle", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      runtime.session().settlePayments([&runtime, reply](domain::SettleResult result) {
        json::array alerts;
        for (const auto& alert : result.alerts) alerts.emplace_back(alert);
        reply.result(json::object{{"ok", true},
                                  {"state", settleStateName(result.state)},
                                  {"closed", result.closed},
                                  {"alerts", std::move(alerts)},
                                  {"check", currentCheck(runtime)}});
      });
    });
  });
  api.add("session.dropOpenPayments", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) { act(reply, runtime, [&] { runtime.session().dropOpenPayments(); }); });
  });
}

} // namespace

void addSessionPaymentMethods(ScreenApi& api, runtime::Boot& boot) {
  addPaying(api, boot);
  addInFlight(api, boot);
}

} // namespace kuvel::api::counter
