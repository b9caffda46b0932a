/*
 * Reads the device's own settings record from the key-value store, shows it to the settings screen
 * and accepts the screen's edits. readLocalSettings parses the stored JSON and lays each stored
 * field over defaultLocalSettings. It falls back to the defaults when nothing is stored or the
 * text is not a JSON object. settingsForScreen takes the bridge token out before the record
 * reaches the screen. settingsFromScreen applies an edit field by field, with fiscalFromScreen and
 * printerFromScreen checking and reshaping those two sub-records, and any malformed field stops
 * the whole edit with a Turkish message in `error`.
 */
#include "runtime/local_settings.h"

#include "base/turkish_text.h"
#include "fiscal/bridge_endpoint.h"
#include "fiscal/fiscal_settings.h"
#include "printing/print_doc.h"

#include <boost/json/parse.hpp>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

// A stored value that is not a bool counts as absent and the default is used instead, so
// {"autostart": "yes"} reads as true. `name` must be a key of the defaults, because at() throws
// for any other key.
bool flag(const json::object& settings, const char* name) {
  const auto* value = settings.if_contains(name);
  return value && value->is_bool() ? value->get_bool() : defaultLocalSettings().at(name).get_bool();
}

// Gives an empty string both for a missing field and for a non-string one, so callers cannot tell
// these apart from an explicit "".
std::string textOf(const json::object& record, const char* name) {
  const auto* value = record.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

// Reshapes the fiscal part of an edit into one of two forms. Any other kind is refused, and so is
// an edit that is not an object, because it yields kind "". For INPOS only bridgeUrl, token and
// fiscalDeviceId survive; every other field of the edit is dropped.
std::optional<json::value> fiscalFromScreen(const json::value& edit, const json::object& stored, std::string& error) {
  const auto* record = edit.if_object();
  const std::string kind = record ? textOf(*record, "kind") : "";
  if (kind == "SIMULATED") return json::object{{"kind", "SIMULATED"}};
  if (kind != "INPOS") {
    error = "Yazarkasa seçimi geçersiz.";
    return std::nullopt;
  }
  std::string token = textOf(*record, "token");
  // Only an edit with no token key at all inherits the stored token; an edit carrying "token": ""
  // stores an empty token.
  if (!record->contains("token")) {
    // The stored token belongs to the bridge it was given for; another address starts without one.
    const auto* held = stored.if_contains("fiscal");
    // Both addresses go through cleanBridgeUrl before comparing, so two spellings it maps to the
    // same text keep the token.
    if (held && held->is_object() && fiscal::cleanBridgeUrl(textOf(held->get_object(), "bridgeUrl")) == fiscal::cleanBridgeUrl(textOf(*record, "bridgeUrl")))
      token = textOf(held->get_object(), "token");
  }
  const std::string typedId = textOf(*record, "fiscalDeviceId");
  const auto registerId = fiscal::registerId(typedId);
  // A blank id is allowed and stored as ""; only a non-blank id that registerId cannot read is
  // refused.
  if (!trimmed(typedId).empty() && !registerId) {
    error = "Yazarkasa kimliği geçersiz; yönetim panelindeki kimliği olduğu gibi yazın.";
    return std::nullopt;
  }
  return json::object{{"kind", "INPOS"}, {"bridgeUrl", textOf(*record, "bridgeUrl")}, {"token", token}, {"fiscalDeviceId", registerId.value_or("")}};
}

std::optional<json::value> printerFromScreen(const json::value& edit, std::string& error) {
  // Null means no local printer and is stored as null. Anything readPrinterSettings accepts is
  // rewritten into the four fields below, so extra fields in the edit are not kept.
  if (edit.is_null()) return json::value(nullptr);
  const auto settings = printing::readPrinterSettings(edit);
  if (!settings) {
    error = "Yazıcı seçimi geçersiz.";
    return std::nullopt;
  }
  return json::object{{"name", settings->name},
                      {"paperWidthMm", settings->paperWidthMm},
                      {"codepage", printing::codePageName(settings->codepage)},
                      {"drawerPin", settings->drawerPin}};
}

} // namespace

json::object defaultLocalSettings() {
  return {{"fiscal", json::object{{"kind", "SIMULATED"}}}, {"kioskFullscreen", true}, {"autostart", true}, {"kitchen", nullptr}, {"printer", nullptr}};
}

json::object readLocalSettings(const KeyValueStore& store) {
  auto settings = defaultLocalSettings();
  const auto text = store.get(kSettingsKey);
  if (!text) return settings;
  boost::system::error_code ec;
  const auto stored = json::parse(*text, ec);
  if (ec || !stored.is_object()) return settings;
  // Stored fields replace defaults one at a time, so a stored record lacking a field still gets
  // that field's default; stored fields unknown to the defaults are carried along too.
  for (const auto& [name, value] : stored.get_object()) settings[name] = value;
  return settings;
}

bool kioskFullscreen(const json::object& settings) { return flag(settings, "kioskFullscreen"); }
bool autostart(const json::object& settings) { return flag(settings, "autostart"); }

std::optional<printing::PrinterSettings> localPrinter(const json::object& settings) {
  const auto* printer = settings.if_contains("printer");
  // A missing field gives nothing; any present value, null included, is handed to
  // readPrinterSettings.
  return printer ? printing::readPrinterSettings(*printer) : std::nullopt;
}

json::object settingsForScreen(const json::object& settings) {
  // Works on a copy, so the caller's record keeps its token.
  json::object shown = settings;
  if (auto* fiscal = shown.if_contains("fiscal"); fiscal && fiscal->is_object()) {
    auto& record = fiscal->get_object();
    const auto* token = record.if_contains("token");
    const bool hasToken = token && token->is_string() && !token->get_string().empty();
    // The token is removed for every kind, but hasToken is added only for INPOS records.
    record.erase("token");
    if (textOf(record, "kind") == "INPOS") record["hasToken"] = hasToken;
  }
  return shown;
}

// Starts from the stored record, so fields the edit leaves out keep their values, and fields not
// handled below are ignored even when the edit carries them. A failure on a later field discards
// the fields accepted before it.
std::optional<json::object> settingsFromScreen(const json::object& edit, const json::object& stored, std::string& error) {
  json::object settings = stored;
  for (const char* name : {"kioskFullscreen", "autostart"}) {
    const auto* value = edit.if_contains(name);
    if (!value) continue;
    if (!value->is_bool()) {
      error = std::string(name) + " true ya da false olmalı.";
      return std::nullopt;
    }
    settings[name] = *value;
  }
  if (const auto* fiscal = edit.if_contains("fiscal")) {
    auto value = fiscalFromScreen(*fiscal, stored, error);
    if (!value) return std::nullopt;
    settings["fiscal"] = *value;
  }
  if (const auto* printer = edit.if_contains("printer")) {
    auto value = printerFromScreen(*printer, error);
    if (!value) return std::nullopt;
    settings["printer"] = *value;
  }
  if (const auto* kitchen = edit.if_contains("kitchen")) {
    // The kitchen station is only checked for shape: null or any object is stored exactly as
    // given.
    if (!kitchen->is_null() && !kitchen->is_object()) {
      error = "Mutfak istasyonu seçimi geçersiz.";
      return std::nullopt;
    }
    settings["kitchen"] = *kitchen;
  }
  return settings;
}

} // namespace kuvel::runtime
