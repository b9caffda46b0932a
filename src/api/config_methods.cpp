#include "api/counter_methods.h"

#include "runtime/fiscal_status.h"

namespace json = boost::json;

namespace kuvel::api::counter {
namespace {

// Tokens stay in the core: the screens learn only whether one is set.
json::object forScreen(json::object config) {
  auto& fiscal = config["fiscal"].as_object();
  if (const auto* token = fiscal.if_contains("token")) {
    fiscal["hasToken"] = token->is_string() && !token->get_string().empty();
    fiscal.erase("token");
  }
  auto& device = config["callerId"].as_object()["device"];
  if (device.is_object()) {
    device.as_object()["hasToken"] = true;
    device.as_object().erase("token");
  }
  return config;
}

// An edit without a token keeps the stored one, when it names the same place.
json::object withStoredTokens(json::object edit, const json::object& stored) {
  auto keep = [](json::value* edited, const json::value* before, const char* place) {
    if (!edited || !edited->is_object() || !before || !before->is_object()) return;
    auto& record = edited->as_object();
    if (record.contains("token")) return;
    const auto& old = before->as_object();
    if (old.if_contains(place) && record.if_contains(place) && old.at(place) == record.at(place) && old.if_contains("token")) {
      record["token"] = old.at("token");
    }
  };
  keep(edit.if_contains("fiscal"), stored.if_contains("fiscal"), "bridgeUrl");
  auto* callerId = edit.if_contains("callerId");
  if (callerId && callerId->is_object()) {
    keep(callerId->as_object().if_contains("device"), stored.at("callerId").as_object().if_contains("device"), "url");
  }
  return edit;
}

} // namespace

void addConfigMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("config.get", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      if (!runtime.config()) return reply.result(refused("Bu cihazda kasa ayarı yok."));
      reply.result(json::object{{"ok", true}, {"config", forScreen(runtime.config()->get())}});
    });
  });
  api.add("config.set", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      auto* config = runtime.config();
      if (!config) return reply.result(refused("Bu cihazda kasa ayarı yok."));
      const auto* edit = params.if_contains("config");
      if (!edit || !edit->is_object()) return reply.error({"BAD_PARAMS", "Kasa ayarı eksik."});
      config->set(withStoredTokens(edit->get_object(), config->get()));
      reply.result(json::object{{"ok", true}, {"config", forScreen(config->get())}});
    });
  });
  api.add("counter.openDrawer", [&boot](const json::object& params, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      // The till holds money: opening it outside a sale is someone's action, on the record.
      const auto guard = guarded(runtime, reply, "payment.collect", params);
      if (!guard) return;
      logStaffAction(runtime, "Çekmece açıldı", *guard);
      runtime.openDrawer([reply](bool opened) { reply.result(opened ? json::object{{"ok", true}} : refused("Çekmece açılamadı.")); });
    });
  });
  api.add("fiscal.badge", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      runtime.session().fiscalSnapshot([reply, cards = runtime.takesCards()](domain::FiscalSnapshot snapshot) {
        const auto report = runtime::fiscalStatusReport(nullptr, snapshot);
        reply.result(json::object{{"ok", true},
                                  {"status", report.at("status")},
                                  {"serial", report.at("serial")},
                                  {"model", report.at("model")},
                                  {"cardsAccepted", cards}});
      });
    });
  });
  boot.saleEvents.configChanged = [&api](const json::object& config) { api.push("config.changed", json::object{{"config", forScreen(config)}}); };
}

} // namespace kuvel::api::counter
