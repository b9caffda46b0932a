#pragma once
// Setting up the store's wireless terminals through the hub: the Inpos link (pairing a terminal,
// naming the store's terminals and choosing which receive orders) and the Pavo terminal list.
// Inputs are checked here first, so a mistyped serial never reaches the hub.
#include "fiscal/tsm_link.h"

#include <optional>
#include <string>
#include <vector>

namespace kuvel::fiscal {

struct InposDevice {
  std::string csn;
  std::string name;
  bool send = true; // receives orders
};

struct PavoTerminalEntry {
  std::string serial;
  std::string name;
  bool send = true;
};

// "Bağlı · {n} cihaz" or "Bağlı değil", from the answer of GET /v1/tsm/link.
std::string linkSummary(const boost::json::value& linkAnswer);

// A Pavo serial trimmed and in upper case when it is 8–20 letters A–Z or digits.
std::optional<std::string> normalPavoSerial(std::string_view typed);

class TsmSetup {
public:
  explicit TsmSetup(HubCaller hub) : hub_(std::move(hub)) {}

  void link(TsmDone done);                        // data: the answer (`link`, `access`)
  void setup(const std::string& csn, TsmDone done);
  void saveDevices(const std::vector<InposDevice>& devices, TsmDone done);
  void pavoTerminals(TsmDone done);               // data: the Pavo list
  void addPavo(const std::string& serial, const std::optional<std::string>& name, const std::optional<std::string>& apiKey, TsmDone done);
  void checkPavo(const std::string& serial, TsmDone done);
  void savePavos(const std::vector<PavoTerminalEntry>& terminals, TsmDone done);
  void removePavo(const std::string& serial, TsmDone done);

private:
  void call(const std::string& method, const std::string& path, const boost::json::value& body,
            std::function<std::string(const boost::json::object&)> text, TsmDone done);

  HubCaller hub_;
};

inline constexpr const char* kPavoSerialHint = "Pavo seri numarasını yazın (ör. PAV86P014143).";

} // namespace kuvel::fiscal
