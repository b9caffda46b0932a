#pragma once
// The fiscal-device settings the three kinds of screen keep, read leniently (unknown values take
// their stated fallback), and which driver each yields, as a plain record the runtime builds the
// device from.
#include "base/clock.h"
#include "fiscal/bridge_endpoint.h"

#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kuvel::fiscal {

// `fiscal` of the device settings (device:settings): SIMULATED (default) or INPOS.
struct DeviceFiscalSetting {
  std::string kind = "SIMULATED";
  std::optional<std::string> bridgeUrl; // INPOS: without trailing "/", the default bridge when missing
  std::optional<std::string> token;
  std::optional<std::string> fiscalDeviceId;
  bool operator==(const DeviceFiscalSetting&) const = default;
};
BOOST_DESCRIBE_STRUCT(DeviceFiscalSetting, (), (kind, bridgeUrl, token, fiscalDeviceId))

// `fiscal` of the counter configuration (pos:{deviceId}:config): GMP3 (a stored INPOS too),
// PAVO_REST, TSM or NONE (default).
struct CounterFiscalSetting {
  std::string kind = "NONE";
  std::optional<std::string> bridgeUrl; // GMP3
  std::optional<std::string> token;     // GMP3
  std::optional<std::string> host;      // PAVO_REST
  std::optional<std::int64_t> port;
  std::optional<std::string> receiptWidth; // 80mm or 58mm
  std::optional<bool> merchantCopy;
  std::optional<std::string> receiptPrintOn; // DEVICE, APP or BOTH
  std::optional<std::string> mode;           // TSM: AUTO or CONFIRM
  std::optional<std::string> tsmMode;        // GMP3 and PAVO_REST: OFF, CONFIRM or AUTO when set
  bool operator==(const CounterFiscalSetting&) const = default;
};
BOOST_DESCRIBE_STRUCT(CounterFiscalSetting, (),
                      (kind, bridgeUrl, token, host, port, receiptWidth, merchantCopy, receiptPrintOn, mode, tsmMode))

// `fiscal` of the kiosk hardware settings (kiosk:{deviceId}:config): DEVICE (default), PAVO, GMP3
// or NONE.
struct KioskFiscalSetting {
  std::string kind = "DEVICE";
  std::optional<std::string> host; // PAVO, required
  std::optional<std::int64_t> port;
  std::optional<std::string> receiptWidth;
  std::optional<std::string> receiptPrintOn;
  bool operator==(const KioskFiscalSetting&) const = default;
};
BOOST_DESCRIBE_STRUCT(KioskFiscalSetting, (), (kind, host, port, receiptWidth, receiptPrintOn))

DeviceFiscalSetting readDeviceFiscal(const boost::json::value& stored);
CounterFiscalSetting readCounterFiscal(const boost::json::value& stored);
KioskFiscalSetting readKioskFiscal(const boost::json::value& stored);
// The normalised record as the screens keep it (unset fields left out).
boost::json::value fiscalSettingJson(const DeviceFiscalSetting& setting);
boost::json::value fiscalSettingJson(const CounterFiscalSetting& setting);
boost::json::value fiscalSettingJson(const KioskFiscalSetting& setting);

// `bridge` of the kiosk hardware settings: nothing is the main PC's bridge; an object with a
// non-empty text `url` and a text `token` is the bridge of this device.
std::optional<BridgeEndpoint> readKioskBridge(const boost::json::value& stored);
// The endpoint a kiosk uses: its own bridge, else `fallback` (the build's default) with the
// loopback rewrite for a page served from `pageOrigin`.
BridgeEndpoint kioskBridgeEndpoint(const std::optional<BridgeEndpoint>& own, const BridgeEndpoint& fallback, std::string_view pageOrigin);

// The bridge of the counter's fiscal reports, card application and status badge (GMP3 only).
std::optional<BridgeEndpoint> counterBridge(const CounterFiscalSetting& setting);

enum class FiscalDriverKind { SIMULATED, INPOS, PAVO };
BOOST_DESCRIBE_ENUM(FiscalDriverKind, SIMULATED, INPOS, PAVO)

struct PavoConnection {
  std::string host;
  std::int64_t port = 4567;
  std::string receiptWidth = "58mm";
  std::string receiptPrintOn = "DEVICE";
  bool operator==(const PavoConnection&) const = default;
};

// What the runtime builds for a device's sales.
struct FiscalDriverChoice {
  FiscalDriverKind kind = FiscalDriverKind::SIMULATED;
  std::optional<BridgeEndpoint> bridge; // INPOS
  bool throughHostRelay = false;        // INPOS: the bridge is reached through the host's HTTP relay
  std::optional<PavoConnection> pavo;   // PAVO
  std::optional<std::string> fiscalDeviceId; // the register's id in the back office, when set
  Millis answerDelay{0}; // SIMULATED: how long a sale takes
  // SIMULATED standing in for a register that is not there: a sale with any tender other than cash
  // is declined, so no card payment is ever reported as taken when no terminal read a card.
  bool cashOnly = false;
  bool operator==(const FiscalDriverChoice&) const = default;
};

// A register's back-office id as the events carry it (an identifier, in lower case); nothing for
// an empty text or one that is no identifier, which no event would take.
std::optional<std::string> registerId(const std::optional<std::string>& typed);
// The counter's (and a DEVICE kiosk's) driver, from the device settings.
FiscalDriverChoice deviceDriver(const DeviceFiscalSetting& setting, bool inDeviceHost);
// The kiosk's driver: its own choice, falling back to the device settings' driver (DEVICE) or a
// stand-in answering after 2500 ms (DEVICE without a register, NONE).
FiscalDriverChoice kioskDriver(const KioskFiscalSetting& setting, const DeviceFiscalSetting& device, const BridgeEndpoint& kioskBridge,
                               bool inDeviceHost);

} // namespace kuvel::fiscal
