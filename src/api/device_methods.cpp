/*
 * Registers the device methods the boot, settings and maintenance screens call, and the boot's
 * push topics for link status and reload. `device.state` waits until the boot has chosen a screen,
 * then reports it together with the pairing summary and link. Saving settings and unpairing write
 * the local settings store and then restart the boot. Printer, update and bridge methods go
 * through the host port, whose callbacks answer later, so each callback holds its own copy of
 * `answer`. Bridge keys come from the counter's fiscal config and the device settings, and are
 * sent only to the address they were stored with.
 */
#include "api/device_methods.h"
#include "api/shared_records.h"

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

enum class BootScreenName { PAIRING, SETTINGS, DEVICE, UNSUPPORTED, START_ERROR };
// These names are matched to the text from `runtime::bootScreenName`.
BOOST_DESCRIBE_ENUM(BootScreenName, PAIRING, SETTINGS, DEVICE, UNSUPPORTED, START_ERROR)

// What the boot chose; asked once it has.
struct BootState {
  BootScreenName screen{};
  Nullable<DeviceSummary> device;
  bool configured = false;
  Nullable<LinkStatus> link;
  std::string error;
};
KUVEL_RECORD(BootState, (screen, device, configured, link, error))

struct OpenedSettings {
  Nullable<DeviceSummary> device;
  boost::json::object settings; // the device:settings record as the screen edits it
};
KUVEL_RECORD(OpenedSettings, (device, settings))

struct SettingsEdit {
  boost::json::object settings;
  // Read only when the device is paired; otherwise it is ignored.
  std::optional<std::string> hubUrl; // when paired
};
BOOST_DESCRIBE_STRUCT(SettingsEdit, (), (settings, hubUrl))

struct PrinterList {
  std::vector<std::string> printers;
};
BOOST_DESCRIBE_STRUCT(PrinterList, (), (printers))

// The printer as the screen has it chosen, saved or not.
struct PrinterChosen {
  std::optional<boost::json::object> printer;
};
BOOST_DESCRIBE_STRUCT(PrinterChosen, (), (printer))

struct UpdateCheck {
  bool ok = true;
  // Left null when the check failed, false when the app is current, and true when a release came
  // back.
  std::optional<bool> update;
  std::string message;
};
KUVEL_RECORD(UpdateCheck, (ok, update, message))

struct BridgeAddress {
  std::optional<std::string> bridgeUrl;
  std::optional<std::string> token;
};
BOOST_DESCRIBE_STRUCT(BridgeAddress, (), (bridgeUrl, token))

struct BridgeTest {
  bool ok = false;
  std::string message;
  std::optional<boost::json::value> info; // the bridge's `/info` answer, null when unreadable
};
KUVEL_RECORD(BridgeTest, (ok, message, info))

Nullable<DeviceSummary> summaryOf(const std::optional<json::object>& pairing) {
  // An unpaired device reports a null summary instead of an empty record.
  if (!pairing) return std::nullopt;
  return record_json::recordOf<DeviceSummary>(runtime::pairingSummary(*pairing));
}

// Answers a printer action: the given success text, or "Gönderilemedi: {error}".
printing::PrintDone printReply(Answer<Done> answer, std::string success) {
  // The answer and the success text are copied into the callback, because the printer replies
  // after this call returns.
  return [answer, success](std::optional<std::string> error) { answer(error ? Done::refused("Gönderilemedi: " + *error) : Done::done(success)); };
}

void addStateMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, BootState>("device.state", [&boot](const Empty&, Answer<BootState> answer) {
    // The answer waits until the boot has chosen its screen. The callback holds `boot` by
    // reference.
    boot.whenBooted([&boot, answer] {
      auto* runtime = boot.runtime();
      BootState state{record_json::recordOf<BootScreenName>(json::value(runtime::bootScreenName(boot.screen()))), summaryOf(boot.pairing()),
                      boot.configured(), std::nullopt, boot.error()};
      // The link status is null unless a runtime exists.
      if (runtime) state.link = record_json::recordOf<LinkStatus>(runtime->linkStatus());
      answer(state);
    });
  });
  api.method<Empty, std::nullptr_t>("device.activity", [&boot](const Empty&, Answer<std::nullptr_t> answer) {
    // Only marks activity; the answer is always null.
    boot.activity().touch();
    answer(nullptr);
  });
  api.method<Empty, Done>("device.restart", [&boot](const Empty&, Answer<Done> answer) {
    // The answer is sent after `restart` returns.
    boot.restart(false);
    answer(Done::done());
  });
  // Each handler replaces the one set before. Each status object is read into a `LinkStatus`
  // record.
  boot.onLinkStatus = [push = api.topic<LinkStatus>("link.status")](const json::object& status) { push(record_json::recordOf<LinkStatus>(status)); };
  boot.onReload = [push = api.topic<Empty>("device.reload")] { push({}); };
}

void addSettingsMethods(ScreenApi& api, runtime::Boot& boot, KeyValueStore& store) {
  api.method<Empty, OpenedSettings>("device.openSettings", [&boot, &store](const Empty&, Answer<OpenedSettings> answer) {
    // `settingsOpened` is told before the stored settings are read for the screen.
    boot.settingsOpened();
    answer({summaryOf(boot.activation().pairing()), runtime::settingsForScreen(runtime::readLocalSettings(store))});
  });
  api.method<SettingsEdit, Done>("device.saveSettings", [&boot, &store](const SettingsEdit& edit, Answer<Done> answer) {
    const auto paired = boot.activation().pairing();
    std::optional<std::string> hubUrl;
    if (paired) {
      // An address that `isSecureHubAddress` accepts is refused with `kSecureHubRefused`. A
      // missing hub URL is checked as an empty string.
      if (runtime::isSecureHubAddress(edit.hubUrl.value_or(""))) return answer(Done::refused(runtime::kSecureHubRefused));
      hubUrl = runtime::hubAddressFromInput(edit.hubUrl.value_or(""));
      if (!hubUrl) return answer(Done::refused("Hub adresi geçersiz; örnek: http://192.168.1.10:8787"));
    }
    std::string error;
    // The edit is merged against the stored settings. On failure nothing is written, and `error`
    // carries the reason.
    const auto settings = runtime::settingsFromScreen(edit.settings, runtime::readLocalSettings(store), error);
    if (!settings) return answer(Done::refused(error));
    // The settings are stored before the hub address, and both are stored before the restart. A
    // refused edit changes neither.
    store.set(runtime::kSettingsKey, json::serialize(*settings));
    if (hubUrl) boot.activation().setHubUrl(*hubUrl);
    boot.restart(false);
    answer(Done::done());
  });
  api.method<Empty, Done>("device.unpair", [&boot, &store](const Empty&, Answer<Done> answer) {
    boot.activation().forgetPairing();
    // Unpairing also resets the local settings to their defaults before the restart.
    store.set(runtime::kSettingsKey, json::serialize(runtime::defaultLocalSettings()));
    boot.restart(false);
    answer(Done::done());
  });
}

void addPrinterMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host) {
  api.method<Empty, Outcome<PrinterList>>("device.printers", [&host](const Empty&, Answer<Outcome<PrinterList>> answer) {
    // A failed call or a non-array value answers an empty list, never a refusal. Entries that are
    // not strings are skipped.
    host.call("printers_list", {}, [answer](CommandOutcome outcome) {
      PrinterList list;
      if (outcome.ok() && outcome.value->is_array()) {
        for (const auto& name : outcome.value->get_array()) {
          if (name.is_string()) list.printers.emplace_back(name.get_string());
        }
      }
      answer(list);
    });
  });
  // Null when no printer was sent or `readPrinterSettings` cannot read it.
  auto chosen = [](const PrinterChosen& asked) { return asked.printer ? printing::readPrinterSettings(*asked.printer) : std::nullopt; };
  api.method<PrinterChosen, Done>("device.testSlip", [&boot, &host, chosen](const PrinterChosen& asked, Answer<Done> answer) {
    const auto printer = chosen(asked);
    if (!printer) return answer(Done::refused("Önce bir yazıcı seçin."));
    const auto paired = boot.activation().pairing();
    std::string store = paired ? textOr(*paired, "storeName") : std::string();
    // When the device is unpaired or the pairing has no store name, a fixed name is printed
    // instead.
    if (store.empty()) store = "Rimo";
    runtime::printTestSlip(host, *printer, store, printReply(answer, "Deneme fişi gönderildi."));
  });
  api.method<PrinterChosen, Done>("device.openDrawer", [&host, chosen](const PrinterChosen& asked, Answer<Done> answer) {
    const auto printer = chosen(asked);
    if (!printer) return answer(Done::refused("Önce bir yazıcı seçin."));
    runtime::kickDrawer(host, *printer, printReply(answer, "Çekmece komutu gönderildi."));
  });
}

void addUpdateMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host) {
  auto address = [&boot]() -> std::optional<std::string> {
    // Unpaired devices have no update address. A paired one takes it from the pairing's
    // `cloudUrl`.
    const auto paired = boot.activation().pairing();
    if (!paired) return std::nullopt;
    return runtime::updateAddress(textOr(*paired, "cloudUrl"));
  };
  api.method<Empty, UpdateCheck>("device.updateCheck", [&host, address](const Empty&, Answer<UpdateCheck> answer) {
    const auto endpoint = address();
    if (!endpoint) return answer({false, std::nullopt, "Denetlenemedi: cihaz eşleşmemiş"});
    host.call("update_check", {{"endpoint", *endpoint}}, [answer](CommandOutcome outcome) {
      if (!outcome.ok()) return answer({false, std::nullopt, "Denetlenemedi: " + outcome.error});
      const auto* release = outcome.value->if_object();
      // A value that is not an object means no release is offered, so the app counts as current.
      if (!release) return answer({true, false, "Uygulama güncel."});
      std::string message = "Yeni sürüm: " + textOr(*release, "version");
      // The notes are appended only when they are not empty.
      if (const std::string notes = textOr(*release, "notes"); !notes.empty()) message += " · " + notes;
      answer({true, true, message});
    });
  });
  api.method<Empty, Done>("device.updateInstall", [&host, address](const Empty&, Answer<Done> answer) {
    const auto endpoint = address();
    if (!endpoint) return answer(Done::refused("Kurulamadı: cihaz eşleşmemiş"));
    host.call("update_install", {{"endpoint", *endpoint}}, [answer](CommandOutcome outcome) {
      if (!outcome.ok()) return answer(Done::refused("Kurulamadı: " + outcome.error));
      // A null value means there was nothing to install.
      if (outcome.value->is_null()) return answer(Done::done("Uygulama güncel."));
      answer(Done::done("İndiriliyor ve kuruluyor; uygulama yeniden başlayacak…"));
    });
  });
}

// The bridges whose keys this device keeps: the counter's own (GMP3), then the device settings'
// Inpos register.
std::vector<fiscal::BridgeEndpoint> knownBridges(runtime::Boot& boot, KeyValueStore& store) {
  std::vector<fiscal::BridgeEndpoint> known;
  if (auto* sale = boot.saleRuntime(); sale && sale->config()) {
    // The counter's own bridge is listed only when a sale runtime with a config exists, and only
    // when `counterBridge` finds one.
    if (auto own = fiscal::counterBridge(fiscal::readCounterFiscal(sale->config()->get()["fiscal"]))) {
      known.push_back({fiscal::cleanBridgeUrl(own->url), own->token});
    }
  }
  const auto settings = runtime::readLocalSettings(store);
  const auto* stored = settings.if_contains("fiscal");
  // When no fiscal settings are stored, the reader gets JSON null.
  const auto device = fiscal::readDeviceFiscal(stored ? *stored : json::value(nullptr));
  if (device.kind == "INPOS") {
    // An Inpos entry with no stored URL uses `kDefaultBridgeUrl`; with no stored token it has an
    // empty one.
    known.push_back({fiscal::cleanBridgeUrl(device.bridgeUrl.value_or(std::string(fiscal::kDefaultBridgeUrl))), device.token.value_or("")});
  }
  return known;
}

// The bridge to try: the address typed on the screen, else the first known one. A stored key goes
// only to the address it was stored with; a typed key wins.
std::optional<fiscal::BridgeEndpoint> bridgeToTry(const BridgeAddress& typed, const std::vector<fiscal::BridgeEndpoint>& known) {
  // The typed URL is cleaned the same way as the stored ones, so the comparisons below match like
  // with like.
  fiscal::BridgeEndpoint bridge{fiscal::cleanBridgeUrl(typed.bridgeUrl.value_or("")), typed.token.value_or("")};
  if (bridge.url.empty() && !known.empty()) bridge.url = known.front().url;
  if (bridge.url.empty()) return std::nullopt;
  for (const auto& stored : known) {
    // With the typed URL empty and known [(A, k1)], the result is (A, k1). With URL B typed and no
    // token, a key stored for A is not sent to B.
    if (bridge.token.empty() && stored.url == bridge.url) bridge.token = stored.token;
  }
  return bridge;
}

// The words for the bridge's `/info` answer.
BridgeTest bridgeTestAnswer(int status, const json::value& info) {
  // A status outside 200–299 fails with the code, and still passes the parsed answer along.
  if (status < 200 || status > 299) return {false, "Köprü yanıt verdi: HTTP " + std::to_string(status), info};
  const auto* record = info.if_object();
  const auto* connected = record ? record->if_contains("Connected") : nullptr;
  // Success needs `Connected` to be the JSON value true. A string or a number does not count.
  if (connected && connected->is_bool() && connected->get_bool()) return {true, "Yazarkasa bağlı (" + textOr(*record, "SerialNo") + ")", info};
  // Otherwise the bridge answered but no register is attached; its `Message` text is added when
  // there is one.
  return {false, "Köprü çalışıyor, yazarkasa bağlı değil: " + (record ? textOr(*record, "Message") : std::string()), info};
}

// The settings screen's connection test: the bridge's `/info` through the host's HTTP relay, whose
// rules (plain HTTP on the store network only) hold for a typed address too.
void addBridgeTest(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store) {
  api.method<BridgeAddress, BridgeTest>("device.bridgeTest", [&boot, &host, &store](const BridgeAddress& typed, Answer<BridgeTest> answer) {
    const auto bridge = bridgeToTry(typed, knownBridges(boot, store));
    if (!bridge) return answer({false, "Köprü adresini girin.", std::nullopt});
    json::object headers;
    // The authorization header is sent only when a key was found.
    if (!bridge->token.empty()) headers["authorization"] = "Bearer " + bridge->token;
    // The host relay is given a 15-second limit for this request.
    json::object request{{"method", "GET"}, {"url", bridge->url + "/info"}, {"headers", std::move(headers)}, {"timeout_ms", 15'000}};
    host.call("http_request", {{"request", std::move(request)}}, [answer](CommandOutcome outcome) {
      if (!outcome.ok()) return answer({false, "Köprüye ulaşılamadı: " + outcome.error, std::nullopt});
      const auto status = integerAt(*outcome.value, "status");
      if (!status) return answer({false, "Köprüye ulaşılamadı: yanıt okunamadı", std::nullopt});
      boost::system::error_code error;
      // A body that does not parse still gets an answer from the status alone, with `info` null.
      auto info = json::parse(textAt(*outcome.value, "body").value_or(""), error);
      answer(bridgeTestAnswer(static_cast<int>(*status), error ? json::value(nullptr) : std::move(info)));
    });
  });
}

} // namespace

void addDeviceMethods(ScreenApi& api, runtime::Boot& boot, HostPort& host, KeyValueStore& store) {
  // Each group registers its own methods. The state group also sets the boot's link and reload
  // push handlers.
  addStateMethods(api, boot);
  addSettingsMethods(api, boot, store);
  addPrinterMethods(api, boot, host);
  addUpdateMethods(api, boot, host);
  addBridgeTest(api, boot, host, store);
}

} // namespace kuvel::api
