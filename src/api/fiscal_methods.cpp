#include "api/fiscal_methods.h"

#include "api/counter_methods.h"
#include "base/hub_route.h"
#include "base/turkish_text.h"
#include "fiscal/tsm_setup.h"
#include "fiscal/z_hub.h"

namespace json = boost::json;

namespace kuvel::api {
namespace {

using counter::integerParam;
using counter::refused;
using counter::textParam;
using counter::withRuntime;

json::object notice(const fiscal::TsmNotice& notice) { return {{"ok", notice.ok}, {"message", notice.text}}; }

json::object setupAnswer(const fiscal::TsmAnswer& answer) {
  json::object result{{"ok", answer.ok}, {"message", answer.message}};
  if (answer.ok && answer.data.is_object()) result["data"] = answer.data;
  return result;
}

// The strip as the screen draws it; amounts in kuruş, texts as the core wrote them.
json::object stripJson(const fiscal::TsmPoller& poller) {
  const auto& latest = poller.latest();
  json::array waiting, paid, extras;
  for (const auto& order : latest.waiting)
    waiting.push_back(json::object{{"checkId", order.checkId}, {"name", order.name}, {"status", order.status}, {"totalMinor", order.totalMinor}});
  for (const auto& order : latest.paid) {
    const auto failed = poller.failed().find(order.checkId);
    paid.push_back(json::object{{"checkId", order.checkId},
                                {"name", order.name},
                                {"payments", fiscal::tsmPaymentsText(order.read, order.read.totalMinor)},
                                {"receiptLine", fiscal::tsmReceiptLine(order.read)},
                                {"totalMinor", order.read.totalMinor},
                                {"postponed", poller.postponed(order.checkId)},
                                {"failed", failed == poller.failed().end() ? json::value(nullptr) : json::value(failed->second)}});
  }
  for (const auto& extra : latest.extras)
    extras.push_back(json::object{{"id", extra.id},
                                  {"checkId", extra.checkId},
                                  {"name", extra.name},
                                  {"source", extra.source},
                                  {"deviceSerial", textOrNull(extra.deviceSerial)},
                                  {"receiptNo", textOrNull(extra.receiptNo)},
                                  {"payments", fiscal::tsmPaymentsText(extra.read, extra.totalMinor)},
                                  {"totalMinor", extra.totalMinor}});
  json::value confirmation = nullptr;
  if (const auto order = poller.confirmation())
    confirmation = json::object{{"checkId", order->checkId},
                                {"name", order->name},
                                {"payments", fiscal::tsmPaymentsText(order->read, order->read.totalMinor)},
                                {"receiptLine", fiscal::tsmReceiptLine(order->read)}};
  return {{"ok", true},     {"visible", poller.visible()}, {"summary", poller.summary()}, {"waiting", std::move(waiting)},
          {"paid", std::move(paid)}, {"extras", std::move(extras)}, {"confirmation", std::move(confirmation)}};
}

// The strip's action `act` on the counter's poller; the waiter has none.
void onStrip(runtime::Boot& boot, const Reply& reply, const std::function<void(fiscal::TsmPoller&)>& act) {
  withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
    auto* poller = runtime.tsmPoller();
    if (!poller) return reply.result(refused("Bu cihazda yazarkasa şeridi yok."));
    act(*poller);
  });
}

void addStripMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("tsm.strip", [&boot](const json::object&, Reply reply) {
    onStrip(boot, reply, [&](fiscal::TsmPoller& poller) { reply.result(stripJson(poller)); });
  });
  // An action on one paid or waiting order, named by its check.
  using OnCheck = std::function<void(fiscal::TsmPoller&, const std::string& checkId, const Reply&)>;
  auto onCheck = [&api, &boot](const char* name, OnCheck act) {
    api.add(name, [&boot, act](const json::object& params, Reply reply) {
      const auto checkId = textParam(params, "checkId");
      if (!checkId || checkId->empty()) return reply.error({"BAD_PARAMS", "Adisyon (checkId) eksik."});
      onStrip(boot, reply, [&](fiscal::TsmPoller& poller) { act(poller, *checkId, reply); });
    });
  };
  const json::object done{{"ok", true}};
  onCheck("tsm.confirm", [](fiscal::TsmPoller& poller, const std::string& checkId, const Reply& reply) { reply.result(notice(poller.confirm(checkId))); });
  onCheck("tsm.postpone", [done](fiscal::TsmPoller& poller, const std::string& checkId, const Reply& reply) {
    poller.postpone(checkId);
    reply.result(done);
  });
  onCheck("tsm.retry", [done](fiscal::TsmPoller& poller, const std::string& checkId, const Reply& reply) {
    poller.retry(checkId);
    reply.result(done);
  });
  onCheck("tsm.remove", [](fiscal::TsmPoller& poller, const std::string& checkId, const Reply& reply) {
    poller.remove(checkId, [reply](fiscal::TsmNotice n) { reply.result(notice(n)); });
  });
  onCheck("tsm.withdraw", [](fiscal::TsmPoller& poller, const std::string& checkId, const Reply& reply) {
    poller.withdraw(checkId, [reply](fiscal::TsmNotice n) { reply.result(notice(n)); });
  });
  api.add("tsm.resolveExtra", [&boot](const json::object& params, Reply reply) {
    const auto id = textParam(params, "id");
    const std::string note(trimmed(textParam(params, "note").value_or("Cihazda iade edildi")));
    if (!id || id->empty()) return reply.error({"BAD_PARAMS", "Çift ödeme (id) eksik."});
    if (note.empty() || characterCount(note) > 200) return reply.result(refused("Açıklama 1–200 karakter olmalı."));
    onStrip(boot, reply, [&](fiscal::TsmPoller& poller) {
      poller.resolveExtra(*id, note, [reply](fiscal::TsmNotice n) { reply.result(notice(n)); });
    });
  });
}

// The terminals a setup page sends: each named by `key` (a serial), with `name` and `send`.
template <class Terminal> std::optional<std::vector<Terminal>> terminalsOf(const json::object& params, const char* list, const char* key) {
  const auto* given = params.if_contains(list);
  if (!given || !given->is_array()) return std::nullopt;
  std::vector<Terminal> terminals;
  for (const auto& entry : given->get_array()) {
    const auto serial = textAt(entry, key);
    if (!serial) return std::nullopt;
    terminals.push_back({*serial, textAt(entry, "name").value_or(""), booleanAt(entry, "send").value_or(true)});
  }
  return terminals;
}

// "{paired} / {count} cihaz eşleşmiş" over the answer of GET /v1/tsm/pavo.
std::string pavoListSummary(const json::value& list) {
  const auto terminals = arrayAt(list, "terminals").value_or(json::array());
  const auto paired = std::count_if(terminals.begin(), terminals.end(), [](const json::value& t) { return booleanAt(t, "paired") == true; });
  return std::to_string(paired) + " / " + std::to_string(terminals.size()) + " cihaz eşleşmiş";
}

void addSetupMethods(ScreenApi& api, runtime::Boot& boot) {
  auto setup = [&boot](const Reply& reply, const std::function<void(fiscal::TsmSetup&, fiscal::TsmDone)>& act) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      auto terminals = std::make_shared<fiscal::TsmSetup>(HubCaller(runtime.hubSend()));
      act(*terminals, [terminals, reply](fiscal::TsmAnswer answer) { reply.result(setupAnswer(answer)); });
    });
  };
  // A list read from the hub, with its summary as the message.
  auto listed = [&api, setup](const char* name, void (fiscal::TsmSetup::*read)(fiscal::TsmDone), std::string (*summary)(const json::value&)) {
    api.add(name, [setup, read, summary](const json::object&, Reply reply) {
      setup(reply, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) {
        (s.*read)([done, summary](fiscal::TsmAnswer answer) {
          if (answer.ok) answer.message = summary(answer.data);
          done(std::move(answer));
        });
      });
    });
  };
  listed("tsm.link", &fiscal::TsmSetup::link, fiscal::linkSummary);
  listed("tsm.pavoList", &fiscal::TsmSetup::pavoTerminals, pavoListSummary);
  api.add("tsm.pair", [setup](const json::object& params, Reply reply) {
    setup(reply, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.setup(textParam(params, "csn").value_or(""), std::move(done)); });
  });
  api.add("tsm.saveDevices", [setup](const json::object& params, Reply reply) {
    const auto devices = terminalsOf<fiscal::InposDevice>(params, "devices", "csn");
    if (!devices) return reply.error({"BAD_PARAMS", "Cihaz listesi (devices) eksik ya da hatalı."});
    setup(reply, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.saveDevices(*devices, std::move(done)); });
  });
  api.add("tsm.pavoAdd", [setup](const json::object& params, Reply reply) {
    setup(reply, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) {
      s.addPavo(textParam(params, "serial").value_or(""), textParam(params, "name"), textParam(params, "apiKey"), std::move(done));
    });
  });
  api.add("tsm.pavoCheck", [setup](const json::object& params, Reply reply) {
    setup(reply, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.checkPavo(textParam(params, "serial").value_or(""), std::move(done)); });
  });
  api.add("tsm.pavoSave", [setup](const json::object& params, Reply reply) {
    const auto terminals = terminalsOf<fiscal::PavoTerminalEntry>(params, "terminals", "serial");
    if (!terminals) return reply.error({"BAD_PARAMS", "Pavo listesi (terminals) eksik ya da hatalı."});
    setup(reply, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) { s.savePavos(*terminals, std::move(done)); });
  });
  api.add("tsm.pavoRemove", [setup](const json::object& params, Reply reply) {
    const std::string serial = textParam(params, "serial").value_or("");
    setup(reply, [&](fiscal::TsmSetup& s, fiscal::TsmDone done) {
      s.removePavo(serial, [serial, done](fiscal::TsmAnswer answer) {
        if (answer.ok) answer.message = fiscal::normalPavoSerial(serial).value_or(serial) + " listeden çıkarıldı.";
        done(std::move(answer));
      });
    });
  });
}

json::value badgeJson(const std::optional<fiscal::FiscalBadge>& badge) {
  if (!badge) return nullptr;
  return json::object{{"text", badge->text}, {"level", enumName(badge->level)}, {"tooltip", badge->tooltip}};
}

// The terminal named by `host` and `port`, else the one of the counter's PAVO_REST setting.
std::optional<fiscal::PavoTerminal> pavoTerminal(runtime::SaleRuntime& runtime, const json::object& params) {
  if (auto host = textParam(params, "host"); host && !trimmed(*host).empty()) {
    const auto port = integerParam(params, "port").value_or(4567);
    if (port < 1 || port > 65535) return std::nullopt;
    return fiscal::PavoTerminal{std::string(trimmed(*host)), static_cast<int>(port)};
  }
  if (!runtime.config()) return std::nullopt;
  const auto setting = fiscal::readCounterFiscal(runtime.config()->get()["fiscal"]);
  if (setting.kind != "PAVO_REST" || !setting.host) return std::nullopt;
  return fiscal::PavoTerminal{*setting.host, static_cast<int>(setting.port.value_or(4567))};
}

void withPavo(runtime::Boot& boot, const json::object& params, const Reply& reply,
              const std::function<void(std::shared_ptr<fiscal::PavoLink>)>& act) {
  withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
    const auto terminal = pavoTerminal(runtime, params);
    if (!terminal) return reply.result(refused("Pavo'nun adresini ve portunu yazın."));
    act(std::make_shared<fiscal::PavoLink>(*terminal, runtime.hubSend()));
  });
}

json::object textAnswer(const fiscal::PavoTextAnswer& answer) { return {{"ok", answer.ok}, {"message", answer.text}}; }

void addDeviceMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("fiscal.deviceBadge", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) { reply.result(json::object{{"ok", true}, {"badge", badgeJson(runtime.deviceBadge())}}); });
  });
  boot.saleEvents.deviceBadge = [&api](const fiscal::FiscalBadge& badge) { api.push("fiscal.deviceBadge", json::object{{"badge", badgeJson(badge)}}); };

  api.add("pavo.status", [&boot](const json::object& params, Reply reply) {
    withPavo(boot, params, reply, [reply](std::shared_ptr<fiscal::PavoLink> pavo) {
      pavo->status([pavo, reply](std::optional<fiscal::PavoPairing> pairing) {
        if (!pairing) return reply.result(refused("Mağaza sunucusuna ulaşılamadı."));
        reply.result(json::object{{"ok", true},
                                  {"paired", pairing->paired},
                                  {"serial", textOrNull(pairing->serial)},
                                  {"lastSeenAt", textOrNull(pairing->lastSeenAt)}});
      });
    });
  });
  api.add("pavo.ping", [&boot](const json::object& params, Reply reply) {
    withPavo(boot, params, reply, [reply](std::shared_ptr<fiscal::PavoLink> pavo) {
      pavo->ping([pavo, reply](fiscal::PavoTextAnswer answer) { reply.result(textAnswer(answer)); });
    });
  });
  api.add("pavo.pair", [&boot](const json::object& params, Reply reply) {
    withPavo(boot, params, reply, [reply](std::shared_ptr<fiscal::PavoLink> pavo) {
      pavo->pair([pavo, reply](fiscal::PavoTextAnswer answer) {
        if (!answer.ok) return reply.result(refused(answer.text));
        reply.result(json::object{{"ok", true}, {"serial", answer.text}, {"message", "Pavo eşleşti: " + answer.text}});
      });
    });
  });

  api.add("reports.summary", [&boot](const json::object& params, Reply reply) {
    const auto from = textParam(params, "from");
    const auto to = textParam(params, "to").value_or(from.value_or(""));
    const auto scope = counter::enumParam<fiscal::ReportScope>(params, "scope").value_or(fiscal::ReportScope::DEVICE);
    // The hub checks the dates and answers a refusal in Turkish.
    if (!from) return reply.error({"BAD_PARAMS", "Başlangıç tarihi (from) eksik."});
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      auto hub = std::make_shared<HubCaller>(runtime.hubSend());
      fiscal::fetchSummaryReport(*hub, *from, to, scope, [hub, reply](HubResult<json::object> answer) {
        if (const auto* report = answer.value()) return reply.result(json::object{{"ok", true}, {"report", *report}});
        reply.result(refused(answer.refusal() ? answer.refusal()->message : "Rapor okunamadı; mağaza sunucusuna ulaşılamadı."));
      });
    });
  });
}

} // namespace

void addFiscalMethods(ScreenApi& api, runtime::Boot& boot) {
  addStripMethods(api, boot);
  addSetupMethods(api, boot);
  addDeviceMethods(api, boot);
  fiscal_methods::addBridgeMethods(api, boot);
}

} // namespace kuvel::api
