#pragma once
// What the counter does with a scanned cash-payment QR token: refuse it, take up the kiosk's own
// check, or rebuild the order as a new check when the counter does not have it.
#include "domain/campaigns.h"
#include "domain/cash_qr.h"
#include "domain/payment_events.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::domain {

struct CashQrScanContext {
  std::string key; // the store's QR key, raw bytes
  CatalogByVersion catalogs;
  TimePoint now;
  std::string storeId;
  std::function<std::optional<Check>(const std::string& checkId)> findCheck; // the device's replica
  // A check this or another counter rebuilt from the same slip (`sourceCheckId`), not voided.
  std::function<std::optional<Check>(const std::string& sourceCheckId)> findRebuilt;
  std::string businessDate;
  std::optional<std::string> userId;
  // Line building at the counter's current prices for the token's catalogue and service type.
  std::function<LineContext(const Catalog&, ServiceType)> lineContext;
  IdSource ids;
};

struct CashQrScan {
  bool ok = false;
  std::string code, message; // when refused
  std::string mode;          // ORIGINAL or REBUILT
  std::optional<CashQrPayload> payload;
  std::optional<Check> original;      // ORIGINAL: the kiosk's check, or one rebuilt from the slip before
  const Catalog* catalog = nullptr;   // the catalogue of the check's version
  std::string checkId;                // the check to continue with
  std::vector<PlannedEvent> events;   // REBUILT: to emit in order on `checkId`
};

// Nothing is emitted for a refused token, and a rebuild is planned in full (lines built, campaigns
// applied) before its first event, so an order that cannot be rebuilt leaves no empty check. One slip
// sells once: a check that exists for it (the kiosk's own, or one rebuilt from it) is taken up, and
// a paid one refuses the slip.
CashQrScan scanCashQr(std::string_view text, const CashQrScanContext& context);

} // namespace kuvel::domain
