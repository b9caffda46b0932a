/*
 * Reads the stored JSON fiscal settings of the device, counter and kiosk into typed settings,
 * writes them back as JSON, and picks a fiscal driver for each. Each reader starts from a
 * default-constructed setting and fills it only when the kind and its required fields are present,
 * so an unknown or incomplete entry yields the default. The driver choosers then map those
 * settings to INPOS, PAVO or the cash-only standIn choice.
 */
#include "fiscal/fiscal_settings.h"

#include "base/hub_route.h"
#include "base/turkish_text.h"
#include "base/ids.h"
#include "catalog/json_write.h"

#include <algorithm>
#include <cctype>

namespace kuvel::fiscal {
namespace json = boost::json;

namespace {

// Answer delay of the kiosk's fallback standIn choice: 2500 ms.
constexpr Millis kStandInDelay{2'500};

std::int64_t portOf(const json::value& stored) {
  const auto port = integerAt(stored, "port");
  // An absent port or one outside 1..65535 becomes 4567; for example, 70000 gives 4567.
  return port && *port >= 1 && *port <= 65535 ? *port : 4567;
}

// Any value but "80mm", absence included, reads as 58mm.
std::string receiptWidthOf(const json::value& stored) { return textAt(stored, "receiptWidth") == "80mm" ? "80mm" : "58mm"; }

std::string receiptPrintOnOf(const json::value& stored) {
  const auto on = textAt(stored, "receiptPrintOn");
  // Any value but APP or BOTH, absence included, reads as DEVICE.
  return on == "APP" || on == "BOTH" ? *on : "DEVICE";
}

std::optional<std::string> tsmModeOf(const json::value& stored) {
  const auto mode = textAt(stored, "tsmMode");
  // An unrecognised or absent mode gives no tsmMode at all, rather than a default mode.
  return mode == "OFF" || mode == "CONFIRM" || mode == "AUTO" ? mode : std::nullopt;
}

// Leaves kind at its default and only marks the choice cash-only with the given delay.
FiscalDriverChoice standIn(Millis delay) {
  FiscalDriverChoice choice;
  choice.answerDelay = delay;
  choice.cashOnly = true;
  return choice;
}

FiscalDriverChoice inpos(BridgeEndpoint bridge, bool inDeviceHost) {
  FiscalDriverChoice choice;
  choice.kind = FiscalDriverKind::INPOS;
  choice.bridge = std::move(bridge);
  choice.throughHostRelay = inDeviceHost;
  return choice;
}

} // namespace

DeviceFiscalSetting readDeviceFiscal(const json::value& stored) {
  DeviceFiscalSetting setting;
  if (textAt(stored, "kind") != "INPOS") return setting;
  setting.kind = "INPOS";
  const std::string url = cleanBridgeUrl(textAt(stored, "bridgeUrl").value_or(""));
  // A URL that is empty after cleaning falls back to the default bridge URL.
  setting.bridgeUrl = url.empty() ? std::string(kDefaultBridgeUrl) : url;
  setting.token = textAt(stored, "token").value_or("");
  setting.fiscalDeviceId = textAt(stored, "fiscalDeviceId").value_or("");
  return setting;
}

CounterFiscalSetting readCounterFiscal(const json::value& stored) {
  CounterFiscalSetting setting;
  const auto kind = textAt(stored, "kind");
  // A stored INPOS counter is read as GMP3. Both kinds need a bridge URL and a token, or else the
  // default setting comes back.
  if (kind == "GMP3" || kind == "INPOS") {
    auto url = textAt(stored, "bridgeUrl");
    auto token = textAt(stored, "token");
    if (!url || !token) return setting;
    setting.kind = "GMP3";
    setting.bridgeUrl = cleanBridgeUrl(*url);
    setting.token = std::move(token);
    setting.tsmMode = tsmModeOf(stored);
  } else if (kind == "PAVO_REST") {
    auto host = textAt(stored, "host");
    if (!host) return setting;
    setting.kind = "PAVO_REST";
    setting.host = std::move(host);
    setting.port = portOf(stored);
    setting.receiptWidth = receiptWidthOf(stored);
    // merchantCopy is true unless stored as false, so an absent value means true.
    setting.merchantCopy = booleanAt(stored, "merchantCopy") != false;
    setting.receiptPrintOn = receiptPrintOnOf(stored);
    setting.tsmMode = tsmModeOf(stored);
  } else if (kind == "TSM") {
    setting.kind = "TSM";
    // The mode is AUTO only when stored so; anything else is CONFIRM.
    setting.mode = textAt(stored, "mode") == "AUTO" ? "AUTO" : "CONFIRM";
  }
  return setting;
}

KioskFiscalSetting readKioskFiscal(const json::value& stored) {
  KioskFiscalSetting setting;
  const auto kind = textAt(stored, "kind");
  if (kind == "PAVO") {
    auto host = textAt(stored, "host");
    // The host is trimmed, and a blank host leaves the default setting.
    if (!host || trimmed(*host).empty()) return setting;
    setting.kind = "PAVO";
    setting.host = std::string(trimmed(*host));
    setting.port = portOf(stored);
    setting.receiptWidth = receiptWidthOf(stored);
    setting.receiptPrintOn = receiptPrintOnOf(stored);
  } else if (kind == "GMP3" || kind == "NONE") {
    // GMP3 and NONE carry no other fields.
    setting.kind = *kind;
  }
  return setting;
}

json::value fiscalSettingJson(const DeviceFiscalSetting& setting) { return json_write::toJson(setting); }
json::value fiscalSettingJson(const CounterFiscalSetting& setting) { return json_write::toJson(setting); }
json::value fiscalSettingJson(const KioskFiscalSetting& setting) { return json_write::toJson(setting); }

std::optional<BridgeEndpoint> readKioskBridge(const json::value& stored) {
  auto url = textAt(stored, "url");
  auto token = textAt(stored, "token");
  // Needs a url and a token, and a URL that is non-empty after cleaning; the cleaned URL is what
  // gets stored.
  if (!url || !token || cleanBridgeUrl(*url).empty()) return std::nullopt;
  return BridgeEndpoint{cleanBridgeUrl(*url), std::move(*token)};
}

BridgeEndpoint kioskBridgeEndpoint(const std::optional<BridgeEndpoint>& own, const BridgeEndpoint& fallback, std::string_view pageOrigin) {
  // The kiosk's own bridge wins. Otherwise the fallback URL is adapted to the page origin and the
  // fallback token is kept.
  if (own) return *own;
  return BridgeEndpoint{bridgeUrlForPage(cleanBridgeUrl(fallback.url), pageOrigin), fallback.token};
}

std::optional<BridgeEndpoint> counterBridge(const CounterFiscalSetting& setting) {
  if (setting.kind != "GMP3") return std::nullopt;
  // An absent URL or token becomes an empty string here.
  return BridgeEndpoint{setting.bridgeUrl.value_or(""), setting.token.value_or("")};
}

std::optional<std::string> registerId(const std::optional<std::string>& typed) {
  if (!typed) return std::nullopt;
  std::string id(trimmed(*typed));
  // Only text that parses as a UUID after trimming is kept. It is then lowercased, so ids that
  // differ only in case come out the same.
  if (!uuidBytes(id)) return std::nullopt;
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return id;
}

FiscalDriverChoice deviceDriver(const DeviceFiscalSetting& setting, bool inDeviceHost) {
  // Any kind but INPOS gives the standIn choice with no delay.
  if (setting.kind != "INPOS") return standIn(Millis{0});
  auto choice = inpos(BridgeEndpoint{setting.bridgeUrl.value_or(std::string(kDefaultBridgeUrl)), setting.token.value_or("")}, inDeviceHost);
  choice.fiscalDeviceId = registerId(setting.fiscalDeviceId);
  return choice;
}

FiscalDriverChoice kioskDriver(const KioskFiscalSetting& setting, const DeviceFiscalSetting& device, const BridgeEndpoint& kioskBridge,
                               bool inDeviceHost) {
  if (setting.kind == "PAVO") {
    FiscalDriverChoice choice;
    choice.kind = FiscalDriverKind::PAVO;
    choice.pavo = PavoConnection{setting.host.value_or(""), setting.port.value_or(4567), setting.receiptWidth.value_or("58mm"),
                                 setting.receiptPrintOn.value_or("DEVICE")};
    return choice;
  }
  if (setting.kind == "GMP3") return inpos(kioskBridge, inDeviceHost);
  // DEVICE reuses the device setting only when that setting is INPOS. Every other case, including
  // DEVICE over a non-INPOS device, gets standIn with kStandInDelay.
  if (setting.kind == "DEVICE" && device.kind == "INPOS") return deviceDriver(device, inDeviceHost);
  return standIn(kStandInDelay);
}

} // namespace kuvel::fiscal
