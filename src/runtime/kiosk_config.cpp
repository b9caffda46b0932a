/*
 * Keeps the kiosk's hardware settings as one JSON text under a key, normalised by
 * normalKioskConfig on every get and set. setFromScreen merges a screen edit over get() and
 * settles the bridge token. It then goes through set, which writes the text and notifies the
 * listeners registered by onChange. forScreen is get() with the token replaced by a hasToken flag.
 */
#include "runtime/kiosk_config.h"

#include "base/hub_route.h"
#include "fiscal/bridge_endpoint.h"
#include "fiscal/fiscal_settings.h"
#include "printing/printer_settings.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::runtime {

json::object normalKioskConfig(const json::value& stored) {
  const json::value none;
  const auto* bridgeValue = memberOf(stored, "bridge");
  const auto* fiscalValue = memberOf(stored, "fiscal");
  const auto* printerValue = memberOf(stored, "printer");
  const auto bridge = fiscal::readKioskBridge(bridgeValue ? *bridgeValue : none);
  // bridge becomes {url, token} only when readKioskBridge accepts it, else null. printer is kept
  // exactly as stored when readPrinterSettings accepts it, else null. fiscal always passes through
  // the fiscal reader and writer.
  return {{"bridge", bridge ? json::value(json::object{{"url", bridge->url}, {"token", bridge->token}}) : json::value(nullptr)},
          {"fiscal", fiscal::fiscalSettingJson(fiscal::readKioskFiscal(fiscalValue ? *fiscalValue : none))},
          {"printer", printerValue && printing::readPrinterSettings(*printerValue) ? *printerValue : json::value(nullptr)}};
}

KioskConfigStore::KioskConfigStore(KeyValueStore& store, std::string key) : store_(store), key_(std::move(key)) {}

json::object KioskConfigStore::get() const {
  const auto text = store_.get(key_);
  boost::system::error_code ec;
  // No stored text, or text that fails to parse, gives normalKioskConfig an empty value and so the
  // defaults.
  const auto stored = text ? json::parse(*text, ec) : json::value();
  return normalKioskConfig(ec ? json::value() : stored);
}

void KioskConfigStore::set(const json::value& config) {
  const auto normal = normalKioskConfig(config);
  store_.set(key_, json::serialize(normal));
  // Iterating a copy of the map lets a listener remove itself while it is being called.
  for (auto& [id, listener] : std::map(listeners_)) listener(normal);
}

std::function<void()> KioskConfigStore::onChange(Listener listener) {
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  // The remover captures this, so it must not run after the store is destroyed. Ids only increase,
  // so an old remover never drops a newer listener.
  return [this, id] { listeners_.erase(id); };
}

json::object KioskConfigStore::forScreen() const {
  auto config = get();
  if (auto* bridge = config["bridge"].if_object()) {
    // hasToken is true for a non-empty token, and the token itself never reaches the screen.
    bridge->emplace("hasToken", !bridge->at("token").as_string().empty());
    bridge->erase("token");
  }
  return config;
}

void KioskConfigStore::setFromScreen(const json::object& edit) {
  const auto stored = get();
  json::object next = stored;
  // The merge is shallow: a field in the edit replaces the whole stored field, so an edited bridge
  // replaces the stored bridge object.
  for (const auto& [name, value] : edit) next[name] = value;
  auto* bridge = edit.contains("bridge") ? next["bridge"].if_object() : nullptr;
  if (bridge && !bridge->contains("token")) {
    // The stored token belongs to the bridge it was given for; another address starts without one.
    const auto* held = stored.at("bridge").if_object();
    const auto* url = bridge->if_contains("url");
    // The edited url is compared, after cleanBridgeUrl, with the stored url, which was normalised
    // when written. Only a match keeps the stored token. A non-string url or no stored bridge
    // gives an empty token; set then normalises the result again.
    const bool same = held && url && url->is_string() && fiscal::cleanBridgeUrl(url->get_string()) == held->at("url").as_string();
    (*bridge)["token"] = same ? held->at("token") : json::value("");
  }
  set(next);
}

} // namespace kuvel::runtime
