#include "api/counter_extra_methods.h"
#include "api/counter_methods.h"

#include "base/money.h"
#include "base/money_text.h"
#include "domain/check_json.h"

#include <algorithm>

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

// What each account is charged by the tenders, in the order they name them.
std::vector<std::pair<std::string, std::int64_t>> accountCharges(const std::vector<domain::TenderRequest>& tenders) {
  std::vector<std::pair<std::string, std::int64_t>> charges;
  for (const auto& t : tenders) {
    if (t.paymentType != PaymentType::ON_ACCOUNT || !t.accountId || t.amountMinor <= 0 || t.amountMinor > maxSafeInteger) continue;
    auto at = std::find_if(charges.begin(), charges.end(), [&](const auto& c) { return c.first == *t.accountId; });
    if (at == charges.end()) charges.emplace_back(*t.accountId, t.amountMinor);
    else at->second = std::min(maxSafeInteger, at->second + t.amountMinor);
  }
  return charges;
}

// An account whose risk action is BLOCK takes no charge over its limit, whatever the screen showed;
// an account that cannot be read takes none either. Answers the refusal, or nothing when all pass.
void checkAccountRisks(runtime::SaleRuntime& runtime, std::vector<std::pair<std::string, std::int64_t>> charges,
                       std::function<void(std::optional<json::object>)> done, std::size_t next = 0) {
  if (next == charges.size()) return done(std::nullopt);
  const auto [accountId, amount] = charges[next];
  accountCharge(runtime.hubSend(), accountId, amount, [&runtime, charges, done, next](json::object answer) {
    const auto* ok = answer.if_contains("ok");
    if (!ok || !ok->is_bool() || !ok->get_bool()) return done(answer);
    if (answer.at("risk") == "BLOCK") {
      const auto& account = answer.at("account").as_object();
      const auto* title = account.if_contains("title");
      const auto* limit = account.if_contains("riskLimitMinor");
      const std::string name = title && title->is_string() ? std::string(title->get_string()) : std::string("Cari");
      const std::int64_t limitMinor = limit && limit->is_int64() ? limit->get_int64() : 0;
      return done(refusedWithCode("ACCOUNT_BLOCKED", name + ": risk limiti (" + formatMoney(limitMinor) + ") " +
                                                         formatMoney(answer.at("overMinor").as_int64()) + " aşılıyor; veresiye yazılamaz."));
    }
    checkAccountRisks(runtime, charges, done, next + 1);
  });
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
      auto tenders = tendersOf(params);
      auto lineIds = lineIdsOf(params);
      checkAccountRisks(runtime, accountCharges(tenders), [&runtime, reply, tenders, lineIds](std::optional<json::object> refusal) mutable {
        if (refusal) return reply.result(*refusal);
        runtime.session().pay(std::move(tenders), std::move(lineIds), payReply(runtime, reply));
      });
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
  api.add("session.dropOpenPayments", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      // A dropped payment may have been charged after all: someone who may give money back decides.
      const auto guard = guarded(runtime, reply, "payment.refund", params);
      if (!guard) return;
      act(reply, runtime, [&] {
        const auto* check = runtime.session().current();
        const std::string number = check ? std::to_string(check->displayNumber) : "?";
        runtime.session().dropOpenPayments();
        logStaffAction(runtime, "Açık ödemeler düşüldü (adisyon " + number + ")", *guard);
      });
    });
  });
}

} // namespace

void addSessionPaymentMethods(ScreenApi& api, runtime::Boot& boot) {
  addPaying(api, boot);
  addInFlight(api, boot);
}

} // namespace kuvel::api::counter
