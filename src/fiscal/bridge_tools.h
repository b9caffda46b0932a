#pragma once
// What the counter and kiosk settings and reports do with the hardware bridge: the register's
// connection settings, the status line, the kiosk's connection test, report copies and the
// register sections proposed for each tax class. The header badge is fiscal_badge.h.
#include "fiscal/bridge_client.h"

#include <memory>
#include <string>
#include <vector>

namespace kuvel::fiscal {

// Which screen asks: the texts differ.
enum class BridgeScreen { COUNTER, KIOSK };

// The register's connection as typed: the PC's address, the port (59000 when empty or 0), the
// register's serial (upper case, at most 12 characters) and footer lines (the non-empty ones,
// trimmed, at most 4).
struct BridgeConfigForm {
  std::string gmp3Address;
  std::string gmp3Port;
  std::string ecrSerialNo;
  std::vector<std::string> footerLines;
};
boost::json::object bridgeConfigBody(const BridgeConfigForm& form);

struct BridgeToolResult {
  bool ok = false;
  std::string message;
};

// Saves the connection (POST /config) and reads /info again 5 seconds later for `infoAfter`: the
// register takes a few seconds to connect again.
void saveBridgeConfig(BridgeClient& client, Scheduler& scheduler, const BridgeConfigForm& form, BridgeScreen screen,
                      std::function<void(BridgeToolResult)> saved, std::function<void(BridgeAnswer)> infoAfter);

// "Cihaz bağlı · {serial} · kağıt var", "Cihaz bağlı değil: {message}", or the screen's text for a
// bridge that cannot be reached.
std::string bridgeStatusLine(const BridgeAnswer& info, BridgeScreen screen);

// The kiosk's "Bağlantıyı dene": /info, then /printers (its failure ignored).
void testKioskBridge(BridgeClient& client, std::function<void(BridgeToolResult)> done);

struct XReportCopy {
  std::string text;                 // the report, or the explanation when the register gave none
  std::optional<std::int64_t> zNo;  // the current Z number
};
// The answer of /report kind X; the counter explains an empty text.
XReportCopy readXReportCopy(const boost::json::value& answer);

// An electronic-journal copy: the journal number defaults to 1, the Z number to the current one
// (read from /report kind X first).
void eruCopyWithDefaults(BridgeClient& client, std::optional<std::int64_t> eruNo, std::optional<std::int64_t> zNo, std::int64_t slipNo,
                         BridgeDone done);

// The register section proposed for a tax class: among the sections (`No`, `Name`, `VatRateBp`) of
// the same rate, the one whose name's first word occurs in the class name (Turkish
// case-insensitive), else the first; nothing when no section has that rate.
std::optional<std::int64_t> proposeSection(std::string_view className, std::int64_t rateBp, const boost::json::array& sections);

} // namespace kuvel::fiscal
