#include "api/device_methods.h"

#include "base/host_port.h"
#include "base/hub_route.h"
#include "fiscal/fiscal_settings.h"
#include "runtime/boot.h"
#include "runtime/hub_address.h"
#include "runtime/local_printer.h"
#include "runtime/local_settings.h"
#include "runtime/update_scheduler.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <vector>

namespace json = boost::json;

namespace kuvel::api {
namespace {

json::object done(std::string message) { return {{"ok", true}, {"message", std::move(message)}}; }
json::object refused(std::string message) { return {{"ok", false}, {"message", std::move(message)}}; }

json::value summaryOf(const std::optional<json::object>& pairing) {
  return pairing ? json::value(runtime::pairingSummary(*pairing)) : json::value(nullptr);
}

// Answers a printer action: the given success text, or "Gönderilemedi: {error}".
printing::PrintDone printReply(Reply reply, std::string success) {
  return [reply, success](std::optional<std::string> error) { reply.result(error ? refused("Gönderilemedi: " + *error) : done(success)); };
}

void addStateMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("device.state", [&boot](const json::object&, Reply reply) {
    boot.whenBooted([&boot, reply] {
      auto* runtime = boot.runtime();
      reply.result(json::object{{"screen", runtime::bootScreenName(boot.screen())},
                                {"device", summaryOf(boot.pairing())},
                                {"configured", boot.configured()},
                                {"link", runtime ? json::value(runtime->linkStatus()) : json::value(nullptr)},
                                {"error", boot.error()}});
    });
  });
  api.add("device.activity", [&boot](const json::object&, Reply reply) {
    boot.activity().touch();
    reply.result(nullptr);
  });
  api.add("device.restart", [&boot](const json::object&, Reply reply) {
    boot.restart(false);
    reply.result(json::object{{"ok", true}});
  });
  boot.onLinkStatus = [&api](const json::object& status) { api.push("link.status", status); };
  boot.onReload = [&api] { api.push("device.reload", json::object{}); };
}

void addSettingsMethods(ScreenApi& api, runtime::Boot& boot, KeyValueStore& store) {
  api.add("device.openSettings", [&boot, &store](const json::object&, Reply reply) {
    boot.settingsOpened();
    reply.result(json::object{{"device", summaryOf(boot.activation().pairing())},
                              {"settings", runtime::settingsForScreen(runtime::readLocalSettings(store))}});
  });
  api.add("device.saveSettings", [&boot, &store](const json::object& params, Reply reply) {
    const auto* edit = params.if_contains("settings");
    if (!edit || !edit->is_object()) return reply.error({"BAD_PARAMS", "settings gerekli"});
    const auto paired = boot.activation().pairing();
    std::optional<std::string> hubUrl;
    if (paired) {
      const auto* typed = params.if_contains("hubUrl");
      hubUrl = runtime::hubAddressFromInput(typed && typed->is_string() ? std::string_view(typed->get_string()) : std::string_view());
      if (!hubUrl) return reply.result(refused("Hub adresi geçersiz; örnek: http://192.168.1.10:8787"));
    }
    std::string error;
    const auto settings = runtime::settingsFromScreen(edit->get_object(), runtime::readLocalSettings(store), error);
    if (!settings) return reply.result(refused(error));
    store.set(runtime::kSettingsKey, json::serialize(*settings));
    if (hubUrl) boot.activation().setHubUrl(*hubUrl);
    boot.restart(false);
    reply.result(json::object{{"ok", true}});
  });
  api.add("device.unpair", [&boot, &store](const json::object&, Reply reply) {
    boot.activation().forgetPairing();
    store.set(runtime::kSettingsKey, json::serialize(runtime::defaultLocalSettings()));
    boot.restart(false);
    reply.result(json::object{{"ok", true}});
  });
}

void addPrinterMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host) {
  api.add("device.printers", [&host](const json::object&, Reply reply) {
    host.call("printers_list", {}, [reply](CommandOutcome outcome) {
      json::array names;
      if (outcome.ok() && outcome.value->is_array()) {
        for (const auto& name : outcome.value->get_array()) {
          if (name.is_string()) names.push_back(name);
        }
      }
      reply.result(json::object{{"ok", true}, {"printers", std::move(names)}});
    });
  });
  // The printer as the screen has it chosen, saved or not.
  auto chosen = [](const json::object& params) {
    const auto* printer = params.if_contains("printer");
    return printer ? printing::readPrinterSettings(*printer) : std::nullopt;
  };
  api.add("device.testSlip", [&boot, &host, chosen](const json::object& params, Reply reply) {
    const auto printer = chosen(params);
    if (!printer) return reply.result(refused("Önce bir yazıcı seçin."));
    const auto paired = boot.activation().pairing();
    std::string store = paired ? textOr(*paired, "storeName") : std::string();
    if (store.empty()) store = "Rimo";
    runtime::printTestSlip(host, *printer, store, printReply(reply, "Deneme fişi gönderildi."));
  });
  api.add("device.openDrawer", [&host, chosen](const json::object& params, Reply reply) {
    const auto printer = chosen(params);
    if (!printer) return reply.result(refused("Önce bir yazıcı seçin."));
    runtime::kickDrawer(host, *printer, printReply(reply, "Çekmece komutu gönderildi."));
  });
}

void addUpdateMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host) {
  auto address = [&boot]() -> std::optional<std::string> {
    const auto paired = boot.activation().pairing();
    if (!paired) return std::nullopt;
    return runtime::updateAddress(textOr(*paired, "cloudUrl"));
  };
  api.add("device.updateCheck", [&host, address](const json::object&, Reply reply) {
    const auto endpoint = address();
    if (!endpoint) return reply.result(refused("Denetlenemedi: cihaz eşleşmemiş"));
    host.call("update_check", {{"endpoint", *endpoint}}, [reply](CommandOutcome outcome) {
      if (!outcome.ok()) return reply.result(refused("Denetlenemedi: " + outcome.error));
      const auto* release = outcome.value->if_object();
      if (!release) return reply.result(json::object{{"ok", true}, {"update", false}, {"message", "Uygulama güncel."}});
      std::string message = "Yeni sürüm: " + textOr(*release, "version");
      if (const std::string notes = textOr(*release, "notes"); !notes.empty()) message += " · " + notes;
      reply.result(json::object{{"ok", true}, {"update", true}, {"message", message}});
    });
  });
  api.add("device.updateInstall", [&host, address](const json::object&, Reply reply) {
    const auto endpoint = address();
    if (!endpoint) return reply.result(refused("Kurulamadı: cihaz eşleşmemiş"));
    host.call("update_install", {{"endpoint", *endpoint}}, [reply](CommandOutcome outcome) {
      if (!outcome.ok()) return reply.result(refused("Kurulamadı: " + outcome.error));
      if (outcome.value->is_null()) return reply.result(done("Uygulama güncel."));
      reply.result(done("İndiriliyor ve kuruluyor; uygulama yeniden başlayacak…"));
    });
  });
}

// The bridges whose keys this device keeps: the counter's own (GMP3), then the device settings'
// Inpos register.
std::vector<fiscal::BridgeEndpoint> knownBridges(runtime::Boot& boot, KeyValueStore& store) {
  std::vector<fiscal::BridgeEndpoint> known;
  if (auto* sale = boot.saleRuntime(); sale && sale->config()) {
    if (auto own = fiscal::counterBridge(fiscal::readCounterFiscal(sale->config()->get()["fiscal"]))) {
      known.push_back({fiscal::cleanBridgeUrl(own->url), own->token});
    }
  }
  const auto settings = runtime::readLocalSettings(store);
  const auto* stored = settings.if_contains("fiscal");
  const auto device = fiscal::readDeviceFiscal(stored ? *stored : json::value(nullptr));
  if (device.kind == "INPOS") {
    known.push_back({fiscal::cleanBridgeUrl(device.bridgeUrl.value_or(std::string(fiscal::kDefaultBridgeUrl))), device.token.value_or("")});
  }
  return known;
}

// The bridge to try: the address typed on the screen, else the first known one. A stored key goes
// only to the address it was stored with; a typed key wins.
std::optional<fiscal::BridgeEndpoint> bridgeToTry(const json::object& params, const std::vector<fiscal::BridgeEndpoint>& known) {
  fiscal::BridgeEndpoint bridge{fiscal::cleanBridgeUrl(textOr(params, "bridgeUrl")), textOr(params, "token")};
  if (bridge.url.empty() && !known.empty()) bridge.url = known.front().url;
  if (bridge.url.empty()) return std::nullopt;
  for (const auto& stored : known) {
    if (bridge.token.empty() && stored.url == bridge.url) bridge.token = stored.token;
  }
  return bridge;
}

// The words for the bridge's `/info` answer.
json::object bridgeTestAnswer(int status, const json::value& info) {
  json::object answer{{"info", info}};
  if (status < 200 || status > 299) {
    answer["ok"] = false;
    answer["message"] = "Köprü yanıt verdi: HTTP " + std::to_string(status);
    return answer;
  }
  const auto* record = info.if_object();
  const auto* connected = record ? record->if_contains("Connected") : nullptr;
  if (connected && connected->is_bool() && connected->get_bool()) {
    answer["ok"] = true;
    answer["message"] = "Yazarkasa bağlı (" + (record ? textOr(*record, "SerialNo") : std::string()) + ")";
  } else {
    answer["ok"] = false;
    answer["message"] = "Köprü çalışıyor, yazarkasa bağlı değil: " + (record ? textOr(*record, "Message") : std::string());
  }
  return answer;
}

// The settings screen's connection test: the bridge's `/info` through the host's HTTP relay, whose
// rules (plain HTTP on the store network only) hold for a typed address too.
void addBridgeTest(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store) {
  api.add("device.bridgeTest", [&boot, &host, &store](const json::object& params, Reply reply) {
    const auto bridge = bridgeToTry(params, knownBridges(boot, store));
    if (!bridge) return reply.result(refused("Köprü adresini girin."));
    json::object headers;
    if (!bridge->token.empty()) headers["authorization"] = "Bearer " + bridge->token;
    json::object request{{"method", "GET"}, {"url", bridge->url + "/info"}, {"headers", std::move(headers)}, {"timeout_ms", 15'000}};
    host.call("http_request", {{"request", std::move(request)}}, [reply](CommandOutcome outcome) {
      if (!outcome.ok()) return reply.result(refused("Köprüye ulaşılamadı: " + outcome.error));
      const auto status = integerAt(*outcome.value, "status");
      if (!status) return reply.result(refused("Köprüye ulaşılamadı: yanıt okunamadı"));
      boost::system::error_code error;
      auto info = json::parse(textAt(*outcome.value, "body").value_or(""), error);
      reply.result(bridgeTestAnswer(static_cast<int>(*status), error ? json::value(nullptr) : std::move(info)));
    });
  });
}

} // namespace

void addDeviceMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store) {
  addStateMethods(api, boot);
  addSettingsMethods(api, boot, store);
  addPrinterMethods(api, boot, host);
  addUpdateMethods(api, boot, host);
  addBridgeTest(api, boot, host, store);
}

} // namespace kuvel::api
