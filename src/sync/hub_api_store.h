#pragma once
// Hub routes of the store itself: the staff roster, caller-ID calls, the fiscal device's status
// report, the kitchen context, checks by business date, a kiosk's own look and settings, the
// store's logs.
#include "base/hub_route.h"

#include <vector>

namespace kuvel::sync {

struct StaffRoster {
  boost::json::array staff;
  std::optional<boost::json::object> policy;
};

struct CallToReport {
  std::string phone; // 3–20 characters
  std::optional<std::string> line;
  std::string receivedAt;
};

struct ReportedCall {
  std::int64_t seq = 0;
  std::string phone;
  std::optional<std::string> line;
  std::string receivedAt;
  bool operator==(const ReportedCall&) const = default;
};

struct FiscalStatusReport {
  std::string kind = "NONE"; // NONE, GMP3, TSM, PAVO_REST or MOCK
  std::optional<std::string> serial, model, software;
  boost::json::value connection;   // a map of texts, numbers, booleans and nulls; or null
  boost::json::value options;      // the same
  boost::json::value status;       // {connected, paired, message?} or null
  boost::json::value capabilities; // a map or null
  std::optional<std::string> appVersion;
};

enum class ReportScope { DEVICE, STORE };
std::string scopeName(ReportScope scope);

class StoreApi {
public:
  explicit StoreApi(HubCaller hub) : hub_(std::move(hub)) {}

  void staff(HubDone<StaffRoster> done);
  // At most 50 calls; `source` is "cid" from devices.
  void reportCalls(const std::string& source, const std::vector<CallToReport>& calls, HubDone<Accepted> done);
  void callsAfter(std::int64_t seq, HubDone<std::vector<ReportedCall>> done);
  void reportFiscalStatus(const FiscalStatusReport& report, HubDone<Accepted> done);
  // `stations`, `tables`, `staff`, `thresholds`, `printerOnly`, as the kitchen display reads them.
  void kitchenContext(HubDone<boost::json::object> done);
  // The `checks` of a business date (the hub's today when none).
  void checks(const std::optional<std::string>& businessDate, ReportScope scope, HubDone<boost::json::array> done);
  // The kiosk's `own` look, the `storeLook`, flow `settings` and the picture `library`.
  void kioskOwn(HubDone<boost::json::object> done);
  // {look?, settings?}: what the kiosk's own settings screen saves.
  void saveKioskOwn(const boost::json::object& changes, HubDone<Accepted> done);
  // A picture in base64 of type `mime`; answers its `url`.
  void uploadKioskPicture(const std::string& mime, const std::string& base64Data, HubDone<std::string> done);
  void logs(ReportScope scope, bool problemsOnly, HubDone<boost::json::array> done);

private:
  HubCaller hub_;
};

} // namespace kuvel::sync
