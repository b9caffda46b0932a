#include "api/counter_methods.h"
#include "api/sale_params.h"

#include "domain/check_json.h"

#include <algorithm>

namespace json = boost::json;

namespace kuvel::api::counter {
namespace {

constexpr auto text = textParam;
constexpr auto integer = integerParam;


domain::DiscountRequest discountOf(const json::object& params) {
  domain::DiscountRequest request;
  request.lineId = text(params, "lineId");
  const auto* comp = params.if_contains("comp");
  request.comp = comp && comp->is_bool() && comp->get_bool();
  request.percentBp = integer(params, "percentBp");
  request.amountMinor = integer(params, "amountMinor");
  return request;
}

// The discount, with the manual ones already on the same target, weighed against that target's
// undiscounted value (the line with its descendants, else the whole check). Raises the session's
// refusal without a current check.
staff::DiscountAmounts discountAmounts(const domain::CashierSession& session, const domain::DiscountRequest& request) {
  const auto weight = session.discountWeight(request);
  return {weight.amountMinor, weight.baseMinor};
}

// The item of `params.item`, else of `params` itself; a scanned scale label's amount comes with it.
domain::OrderItemInput itemOf(const json::object& params) {
  const auto* item = params.if_contains("item");
  const auto& record = item && item->is_object() ? item->get_object() : params;
  domain::OrderItemInput input = orderItemOf(record);
  input.labelAmountMinor = integer(record, "labelAmountMinor");
  return input;
}

void addOpening(ScreenApi& api, runtime::Boot& boot) {
  api.add("session.state", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto& user = runtime.session().userId();
      const auto table = runtime.session().tableWaiting();
      reply.result(json::object{{"ok", true}, {"check", currentCheck(runtime)}, {"userId", user ? json::value(*user) : json::value(nullptr)},
                                {"tableWaiting", table ? json::value(*table) : json::value(nullptr)}});
    });
  });
  api.add("session.open", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      domain::OpenCheckRequest request;
      request.serviceType = enumParam<ServiceType>(params, "serviceType").value_or(ServiceType::TAKEAWAY);
      request.tableId = text(params, "tableId");
      request.pickupName = text(params, "pickupName");
      runtime.session().openCheck(std::move(request), [&runtime, reply](domain::SessionResult result) {
        reply.result(result.ok ? withCheck(runtime) : refusedWithCode(result.code, result.message));
      });
    });
  });
  api.add("session.ensure", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      runtime.session().ensureCheck([&runtime, reply](domain::SessionResult result) {
        reply.result(result.ok ? withCheck(runtime) : refusedWithCode(result.code, result.message));
      });
    });
  });
  api.add("session.resume", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto check = runtime.lookupCheck(text(params, "checkId").value_or(""));
      if (!check) return reply.result(refused("Adisyon bulunamadı."));
      act(reply, runtime, [&] { runtime.session().resume(*check); });
    });
  });
  api.add("session.release", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) { act(reply, runtime, [&] { runtime.session().release(); }); });
  });
}

void addLines(ScreenApi& api, runtime::Boot& boot) {
  api.add("session.addItem", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto item = itemOf(params);
      auto add = [&runtime, reply, item] { act(reply, runtime, [&] { runtime.session().addItem(item); }); };
      if (runtime.session().current()) return add();
      runtime.session().ensureCheck([reply, add](domain::SessionResult result) {
        if (!result.ok) return reply.result(refusedWithCode(result.code, result.message));
        add();
      });
    });
  });
  api.add("session.preview", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto total = runtime.session().previewTotal(itemOf(params));
      reply.result(json::object{{"ok", true}, {"totalMinor", total ? json::value(*total) : json::value(nullptr)}});
    });
  });
  api.add("session.resolveCode", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto found = runtime.session().resolveCode(text(params, "text").value_or(""));
      if (!found || !found->product) return reply.result(refused("Ürün bulunamadı."));
      reply.result(json::object{{"ok", true},
                                {"productId", found->product->id},
                                {"labelAmountMinor", found->labelAmountMinor ? json::value(*found->labelAmountMinor) : json::value(nullptr)},
                                {"quantityMilli", found->quantityMilli ? json::value(*found->quantityMilli) : json::value(nullptr)}});
    });
  });
  api.add("session.updateLine", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      try {
        const auto lineId = runtime.session().updateUnsentLine(text(params, "lineId").value_or(""), integer(params, "quantity"), text(params, "note"));
        auto answer = withCheck(runtime);
        answer["lineId"] = lineId;
        reply.result(answer);
      } catch (const DomainError& error) {
        reply.result(refusedWithCode(error.code(), error.what()));
      }
    });
  });
  api.add("session.voidLine", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto lineId = text(params, "lineId").value_or("");
      std::optional<std::string> approvedBy;
      if (runtime.session().lineSent(lineId)) {
        const auto guard = guarded(runtime, reply, "sale.void_sent_line", params);
        if (!guard) return;
        approvedBy = *guard;
      }
      act(reply, runtime, [&] { runtime.session().voidLine(lineId, text(params, "reasonCode").value_or("OTHER"), approvedBy); });
    });
  });
  api.add("session.splitLine", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      act(reply, runtime, [&] { runtime.session().splitLine(text(params, "lineId").value_or(""), integer(params, "quantityMilli").value_or(1000)); });
    });
  });
  api.add("session.sendToKitchen", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) { act(reply, runtime, [&] { runtime.session().sendToKitchen(); }); });
  });
  api.add("session.discount", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto request = discountOf(params);
      try {
        const auto guard = guarded(runtime, reply, "sale.discount", params, discountAmounts(runtime.session(), request));
        if (!guard) return;
        act(reply, runtime, [&] { runtime.session().applyDiscount(request, text(params, "reasonCode").value_or("OTHER"), *guard); });
      } catch (const DomainError& error) {
        reply.result(refusedWithCode(error.code(), error.what()));
      }
    });
  });
  api.add("session.voidCheck", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      // Only a check that has sent something to the kitchen needs the right to cancel checks.
      const auto* check = runtime.session().current();
      const bool sent = check && std::any_of(check->lines.begin(), check->lines.end(), [](const domain::CheckLine& line) {
        return line.status == LineStatus::ACTIVE && line.roundId;
      });
      std::optional<std::string> approvedBy;
      if (sent) {
        const auto guard = guarded(runtime, reply, "sale.void_check", params);
        if (!guard) return;
        approvedBy = *guard;
      }
      act(reply, runtime, [&] { runtime.session().voidCheck(text(params, "reasonCode").value_or("OTHER"), approvedBy); });
    });
  });
}

void addDetails(ScreenApi& api, runtime::Boot& boot) {
  api.add("session.discountAmount", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      try {
        reply.result(json::object{{"ok", true}, {"amountMinor", runtime.session().discountAmount(discountOf(params))}});
      } catch (const DomainError& error) {
        reply.result(refusedWithCode(error.code(), error.what()));
      }
    });
  });
  api.add("session.kitchenNote", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      act(reply, runtime, [&] { runtime.session().sendKitchenNote(text(params, "text").value_or("")); });
    });
  });
  api.add("session.customer", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto customer = customerOf(params.if_contains("customer"));
      if (!customer) return reply.error({"BAD_PARAMS", "customer: id ve fullName gerekli"});
      act(reply, runtime, [&] { runtime.session().attachCustomer(*customer, text(params, "addressId")); });
    });
  });
  api.add("session.park", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      if (!guarded(runtime, reply, "sale.hold", params)) return;
      try {
        const auto parked = runtime.session().park(text(params, "label"));
        reply.result(json::object{{"ok", true}, {"check", domain::checkToJson(parked)}});
      } catch (const DomainError& error) {
        reply.result(refusedWithCode(error.code(), error.what()));
      }
    });
  });
  api.add("session.recall", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto check = runtime.lookupCheck(text(params, "checkId").value_or(""));
      if (!check) return reply.result(refused("Adisyon bulunamadı."));
      if (!check->parked) return reply.result(refusedWithCode("NOT_PARKED", "Bu adisyon beklemede değil."));
      if (!guarded(runtime, reply, "sale.recall", params)) return;
      act(reply, runtime, [&] {
        runtime.session().release(); // an empty new check is dropped, a started one stays open for the day
        runtime.session().recall(*check);
      });
    });
  });
}

} // namespace

void addSessionMethods(ScreenApi& api, runtime::Boot& boot) {
  addOpening(api, boot);
  addLines(api, boot);
  addDetails(api, boot);
}

} // namespace kuvel::api::counter
