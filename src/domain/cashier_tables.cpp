// The cashier session's tables (pending table, moving, merging) and the checks it takes up from
// elsewhere: a kiosk order awaiting cash, a scanned cash-payment QR token, a terminal's order.
#include "domain/cashier_internal.h"
#include "domain/table_rules.h"

namespace kuvel::domain {
namespace json = boost::json;

// --- tables ----------------------------------------------------------------------------------

void CashierSession::beginTable(std::string tableId) {
  // Lets go of the current check first, because tableWaiting reports the pending table only while
  // no check is current, and ensureCheck opens the DINE_IN check on it only then.
  release();
  pendingTable_ = std::move(tableId);
}

// A current check hides the pending table, but the pending value itself is left as it is.
std::optional<std::string> CashierSession::tableWaiting() const { return current_ ? std::nullopt : pendingTable_; }

// The current check's own note wins. Before any check exists, the note waits in pendingNote_,
// which ensureCheck writes onto the table check it opens.
std::optional<std::string> CashierSession::tableNote() const { return current_ ? current_->tableNote : pendingNote_; }

// Makes a copy of the check current and switches to the catalogue catalogOf picks for it, so later
// line and price work reads that check's catalogue rather than the previous one's. Whatever was
// current before is simply replaced.
void CashierSession::resume(const Check& check) {
  current_ = check;
  catalog_ = catalogOf(check);
}

SessionResult CashierSession::transferTable(const std::string& checkId, const std::string& tableId, std::span<const Check> allChecks) {
  try {
    // The replica is asked first. The caller's list only fills in a check the replica does not
    // know, and the first match in that list wins.
    auto check = findCheck(checkId);
    for (const auto& c : allChecks)
      if (!check && c.id == checkId) check = c;
    if (!check) return SessionResult::refused("CHECK_NOT_FOUND", "sipariş bulunamadı");
    // moveToTable weighs the destination against all of the given checks, and only the first event
    // it plans is emitted here.
    auto decision = moveToTable(*check, tableId, allChecks);
    if (decision.refusal) return SessionResult::refused("NOT_ALLOWED", *decision.refusal);
    // emit writes only to the current check, so the moved check is made current first, and it
    // stays current after the move.
    resume(*check);
    emit(decision.events[0].type, std::move(decision.events[0].payload));
    return {};
  } catch (const DomainError& e) {
    return SessionResult::of(e);
  } catch (const std::exception&) {
    return SessionResult::refused("FAILED", "Masa değiştirilemedi");
  }
}

SessionResult CashierSession::mergeChecks(const std::string& sourceCheckId, const std::string& targetCheckId) {
  try {
    // Unlike transferTable, both checks must come from the replica, with no caller list to fall
    // back on.
    auto source = findCheck(sourceCheckId);
    auto target = findCheck(targetCheckId);
    if (!source || !target) return SessionResult::refused("CHECK_NOT_FOUND", "sipariş bulunamadı");
    auto decision = mergeTables(*source, *target);
    if (decision.refusal) return SessionResult::refused("NOT_ALLOWED", *decision.refusal);
    // The first planned event goes on the target and the second on the source. Each is made
    // current in turn because emit writes to the current check, and release then lets go of the
    // source.
    resume(*target);
    emit(decision.events[0].type, std::move(decision.events[0].payload));
    resume(*source);
    emit(decision.events[1].type, std::move(decision.events[1].payload));
    release();
    return {};
  } catch (const DomainError& e) {
    return SessionResult::of(e);
  } catch (const std::exception&) {
    return SessionResult::refused("FAILED", "Hesaplar birleştirilemedi");
  }
}

SessionResult CashierSession::markServed(const std::string& checkId) {
  // State is read from the replica's copy, so a check that has meanwhile left READY or been voided
  // gets INVALID_STATE and no event.
  const auto check = findCheck(checkId);
  if (!check) return SessionResult::refused("CHECK_NOT_FOUND", "Sipariş bulunamadı.");
  if (check->fulfillmentStatus != FulfillmentStatus::READY || check->status == CheckStatus::VOIDED)
    return SessionResult::refused("INVALID_STATE", "Sipariş bu arada değişti.");
  try {
    emitOn(*check, "FULFILLMENT_COMPLETED", json::object{{"auto", false}});
    return {};
  } catch (const DomainError& e) {
    return SessionResult::of(e);
  }
}

SessionResult CashierSession::markStandReturned(const std::string& checkId) {
  const auto check = findCheck(checkId);
  if (!check) return SessionResult::refused("CHECK_NOT_FOUND", "Sipariş bulunamadı.");
  // A check with no stand, or one whose stand was already taken back, is refused, so repeating the
  // action emits nothing.
  if (!check->tableTent || check->tableTentReturnedAt) return SessionResult::refused("INVALID_STATE", "Sipariş bu arada değişti.");
  try {
    emitOn(*check, "TABLE_TENT_RETURNED", json::object{});
    return {};
  } catch (const DomainError& e) {
    return SessionResult::of(e);
  }
}

TsmOrderResult CashierSession::tsmOrder(const std::string& checkId, std::string_view name) const {
  const auto check = findCheck(checkId);
  // Throws rather than returning a refusal, unlike the table actions above.
  if (!check) throw DomainError("CHECK_NOT_FOUND", "sipariş bulunamadı");
  const auto departments = config_.departments ? config_.departments() : std::vector<FiscalDepartment>{};
  // The view points into the local copy, which lives until buildTsmOrder has returned.
  const std::optional<std::string_view> note = check->pickupName ? std::optional<std::string_view>(*check->pickupName) : std::nullopt;
  return TsmOrderResult{check->id, buildTsmOrder(*check, departments, name, note)};
}

WaitingResult CashierSession::openWaiting(const std::string& checkId, std::shared_ptr<const Catalog> fallback) {
  const auto check = findCheck(checkId);
  // A missing check gets the same NOT_WAITING answer as one that is not waiting for cash.
  if (!check || check->status != CheckStatus::AWAITING_CASH_PAYMENT)
    return WaitingResult{false, "NOT_WAITING", "Bu sipariş kasada ödeme beklemiyor", "", std::nullopt};
  // The check's own catalogue version comes first. The fallback is used when no lookup is
  // configured or the lookup returns nothing.
  auto catalog = config_.catalogFor ? config_.catalogFor(check->catalogVersion) : nullptr;
  current_ = *check;
  catalog_ = catalog ? std::move(catalog) : std::move(fallback);
  CashQrPayload payload{check->id,          check->storeId,   check->displayNumber, check->catalogVersion, check->serviceType,
                        check->expiresAt.value_or(""), check->pickupName, {}};
  return WaitingResult{true, "", "", "ORIGINAL", std::move(payload)};
}

ScanResult CashierSession::scan(std::string_view text) {
  std::vector<std::shared_ptr<const Catalog>> held; // keeps the catalogues the scan reads alive
  CashQrScanContext context;
  context.key = config_.qrKey;
  // The scan takes raw pointers, so every shared pointer handed out is kept in held until the scan
  // is over, and the one it used is picked out below.
  context.catalogs = [this, &held](std::int64_t version) -> const Catalog* {
    auto catalog = config_.catalogFor ? config_.catalogFor(version) : nullptr;
    if (!catalog) return nullptr;
    held.push_back(catalog);
    return catalog.get();
  };
  context.now = now();
  context.storeId = config_.storeId;
  context.findCheck = [this](const std::string& id) { return findCheck(id); };
  // A rebuild from the same slip that is already current and not voided is reused rather than
  // looked up again.
  context.findRebuilt = [this](const std::string& sourceId) -> std::optional<Check> {
    if (current_ && current_->sourceCheckId == sourceId && current_->status != CheckStatus::VOIDED) return current_;
    return config_.lookupRebuilt ? config_.lookupRebuilt(sourceId) : std::nullopt;
  };
  context.businessDate = config_.businessDate();
  context.userId = userId_;
  // Lines the scan builds use the KIOSK channel, whatever channel this session has.
  context.lineContext = [this](const Catalog& catalog, ServiceType serviceType) {
    return lineContext(catalog, Channel::KIOSK, serviceType);
  };
  context.ids = config_.ids;
  CashQrScan scanned = scanCashQr(text, context);

  ScanResult result;
  if (!scanned.ok) {
    result.code = std::move(scanned.code);
    result.message = std::move(scanned.message);
    return result;
  }
  std::shared_ptr<const Catalog> catalog;
  // The shared pointer is matched by address. If none matches, catalog stays empty.
  for (const auto& c : held)
    if (c.get() == scanned.catalog) catalog = c;
  if (scanned.original) {
    current_ = std::move(*scanned.original);
  } else {
    // A rebuild that fails after the opening leaves an empty check current, which release drops.
    try {
      for (auto& e : scanned.events) {
        // The first event has no check to apply to unless the current check already has that id.
        // Each later event applies to the check the one before produced.
        const Check* on = current_ && current_->id == scanned.checkId ? &*current_ : nullptr;
        current_ = emitter_.emit(on, scanned.checkId, e.type, std::move(e.payload), userId_).check;
      }
    } catch (const DomainError& e) {
      // Set even on failure, so the catalogue matches the partly built check that is left current.
      catalog_ = catalog;
      result.code = e.code();
      result.message = e.what();
      return result;
    }
  }
  catalog_ = std::move(catalog);
  result.ok = true;
  result.mode = std::move(scanned.mode);
  result.payload = std::move(scanned.payload);
  result.check = current_;
  return result;
}

} // namespace kuvel::domain
