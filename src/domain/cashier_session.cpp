/*
 * Keeps the cashier's current check, together with the catalog it is priced under, and turns each
 * cashier action into an event; the check returned by each event replaces the current one. Opening
 * takes a display number from the configured order-number provider, or from a local range when
 * none is given. Lines, kitchen rounds, notes, customers, parking and voiding all go through emit,
 * which needs a current check. writerFor lets deferred work keep writing to a check whether or not
 * it is still current. A table chosen before any check exists is held with its note until
 * ensureCheck opens one, and release and dropIfEmpty clear that pending state.
 */
#include "domain/cashier_session.h"

#include "base/turkish_text.h"
#include "catalog/lookup.h"
#include "catalog/prices.h"
#include "domain/build_lines.h"
#include "domain/cashier_internal.h"
#include "domain/kitchen_routing.h"
#include "domain/payload.h"
#include "domain/sale_lines.h"
#include "domain/table_rules.h"

namespace kuvel::domain {
namespace json = boost::json;
namespace {

// Used by now() when the config supplies no clock.
const SystemClock systemClock;

// Returns the first line with this id, whatever its status; the pointer points into the check's
// lines and is valid only until that check is replaced.
const CheckLine* findLine(const Check& check, const std::string& lineId) {
  for (const auto& l : check.lines)
    if (l.id == lineId) return &l;
  return nullptr;
}

json::array lineRecords(std::span<const CheckLine> lines) {
  json::array records;
  for (const auto& l : lines) records.push_back(payload::lineRecord(l));
  return records;
}

} // namespace

// Trims a second time after the cut so that no trailing space is left. For example, "  ab c  "
// with limit 3 trims to "ab c", cuts to "ab ", and ends as "ab". Text that is blank after this
// yields nothing.
std::optional<std::string> fitted(std::string_view text, std::size_t limit) {
  const auto cut = trimmed(firstCharacters(trimmed(text), limit));
  if (cut.empty()) return std::nullopt;
  return std::string(cut);
}

std::string paymentMethodFor(const PaymentMethodIds& methods, PaymentType type) {
  switch (type) {
  case PaymentType::CASH: return methods.cash;
  case PaymentType::MEAL_CARD: return methods.mealCard;
  // Transfer and on-account tenders use the card method when their own ids are not configured;
  // every type not listed, such as PLATFORM_PREPAID, maps to card.
  case PaymentType::BANK_TRANSFER: return methods.bankTransfer.value_or(methods.card);
  case PaymentType::ON_ACCOUNT: return methods.onAccount.value_or(methods.card);
  default: return methods.card;
  }
}

CashierSession::CashierSession(CashierSessionConfig config, events::EventFactory& factory)
    : config_(std::move(config)), emitter_(factory, config_.outbox), userId_(config_.userId) {}

TimePoint CashierSession::now() const { return (config_.now ? *config_.now : static_cast<const Clock&>(systemClock)).now(); }

std::string CashierSession::newId() const { return nextId(config_.ids); }

Check& CashierSession::requireCurrent() {
  if (!current_) throw DomainError("NO_CHECK", "önce bir QR okutun");
  return *current_;
}

const Check& CashierSession::requireCurrent() const {
  if (!current_) throw DomainError("NO_CHECK", "önce bir QR okutun");
  return *current_;
}

const Catalog& CashierSession::requireCatalog() const {
  if (!catalog_) throw DomainError("NO_CATALOG", "katalog yüklenmedi");
  return *catalog_;
}

// Looks for the catalog of the check's own version first, then falls back to the session's current
// catalog; the result may still be null.
std::shared_ptr<const Catalog> CashierSession::catalogOf(const Check& check) const {
  std::shared_ptr<const Catalog> found = config_.catalogFor ? config_.catalogFor(check.catalogVersion) : nullptr;
  if (!found && config_.catalog) found = config_.catalog();
  return found;
}

LineContext CashierSession::lineContext(const Catalog& catalog, Channel channel, ServiceType serviceType) const {
  const TimePoint at = now();
  // The store id comes from the catalog unless that id is empty, in which case the session's own
  // store id is used. Prices and tax rates are both fixed at the moment the context is built.
  const PriceContext prices{catalog.brandId, catalog.storeId.empty() ? config_.storeId : catalog.storeId, {}, channel, serviceType, at};
  auto resolver = std::make_shared<PriceResolver>(catalog.priceLayers, prices);
  return LineContext{catalog,
                     [resolver](ItemType type, std::string_view id) { return (*resolver)(type, id); },
                     [&catalog, at, serviceType](std::string_view code) { return taxRateAt(catalog.taxRates, code, at, serviceType); },
                     {},
                     config_.ids};
}

MethodLookup CashierSession::methodLookup() const {
  return [methods = config_.paymentMethodIds](PaymentType type) -> std::optional<std::string> { return paymentMethodFor(methods, type); };
}

// Replaces the current check with the check the event produces; throws NO_CHECK when nothing is
// current.
const Check& CashierSession::emit(const std::string& type, json::object payload) {
  Check& check = requireCurrent();
  check = emitter_.emit(&check, check.id, type, std::move(payload), userId_).check;
  return check;
}

// Emits on any check, and refreshes the current one only when the ids match.
Check CashierSession::emitOn(const Check& check, const std::string& type, json::object payload) {
  Check next = emitter_.emit(&check, check.id, type, std::move(payload), userId_).check;
  if (current_ && current_->id == next.id) current_ = next;
  return next;
}

CheckWriter CashierSession::writerFor(const Check& check) {
  auto own = std::make_shared<Check>(check);
  // While the check is current, writes land on current_; once it is forgotten or replaced, they
  // land on the private copy.
  auto slot = [this, own]() -> Check& { return current_ && current_->id == own->id ? *current_ : *own; };
  return CheckWriter{[slot]() -> const Check& { return slot(); },
                     [this, slot, own](const std::string& type, json::object payload) {
                       Check& target = slot();
                       Check next = emitter_.emit(&target, target.id, type, std::move(payload), userId_).check;
                       // After a write to current_, the copy is updated as well, so it holds the
                       // latest state if the check later stops being current.
                       if (&target != own.get()) *own = next;
                       target = std::move(next);
                     }};
}

// The current check wins; otherwise the configured lookup is used, and without a lookup the answer
// is nothing.
std::optional<Check> CashierSession::findCheck(const std::string& checkId) const {
  if (current_ && current_->id == checkId) return current_;
  return config_.lookupCheck ? config_.lookupCheck(checkId) : std::nullopt;
}

void CashierSession::forget(const std::string& checkId) {
  if (current_ && current_->id == checkId) current_.reset();
}

void CashierSession::follow(const Check& stored) {
  if (current_ && current_->id == stored.id) current_ = stored;
}

// --- opening ---------------------------------------------------------------------------------

void CashierSession::openCheck(OpenCheckRequest request, Done done) {
  // Takes the latest catalog from the config, not catalog_, so a new check is opened on the newest
  // catalog.
  auto catalog = config_.catalog ? config_.catalog() : nullptr;
  if (!catalog) return done(SessionResult::refused("NO_CATALOG", "katalog yüklenmedi"));
  const std::string date = config_.businessDate();
  auto open = [this, request = std::move(request), catalog, date, done](std::optional<std::int64_t> hubNumber) {
    SessionResult result;
    try {
      // The local counter moves only when the provider gave no number.
      if (!hubNumber) localNumber_ = nextLocalNumber(localNumber_, config_.numberRange);
      // CHECK_OPENED carries at most 30 characters of a name; longer ones are cut here, whoever
      // passes them, so the check still reaches the store.
      json::object opened{{"businessDate", date},
                          {"displayNumber", hubNumber.value_or(localNumber_)},
                          {"channel", std::string(enumName(config_.channel))},
                          {"serviceType", std::string(enumName(request.serviceType))},
                          {"paymentTiming", "POSTPAY"},
                          {"currencyCode", catalog->currencyCode},
                          {"catalogVersion", catalog->version},
                          {"pickupName", orNull(request.pickupName ? fitted(*request.pickupName, 30) : std::nullopt)},
                          {"openedByUserId", orNull(userId_)},
                          {"tableId", orNull(request.tableId)}};
      current_ = emitter_.emit(nullptr, newId(), "CHECK_OPENED", std::move(opened), userId_).check;
      // catalog_ is set only after the event succeeds, so a failed open leaves both fields as they
      // were.
      catalog_ = catalog;
    } catch (const DomainError& e) {
      result = SessionResult::of(e);
    } catch (const std::exception&) {
      result = SessionResult::refused("FAILED", "Adisyon açılamadı.");
    }
    done(std::move(result));
  };
  // The provider may answer later; without one the check opens at once with a local number.
  if (config_.orderNumber) config_.orderNumber(date, open);
  else open(std::nullopt);
}

void CashierSession::ensureCheck(Done done) {
  if (current_) return done(SessionResult{});
  // Opens dine-in when a table is pending and takeaway otherwise. The held note is captured now
  // and cleared only after it has been written to the new check.
  OpenCheckRequest request{pendingTable_ ? ServiceType::DINE_IN : ServiceType::TAKEAWAY, pendingTable_, std::nullopt};
  openCheck(std::move(request), [this, note = pendingNote_, done](SessionResult result) {
    if (result.ok && note) {
      try {
        setTableNote(*note);
        pendingNote_.reset();
      } catch (const DomainError& e) {
        result = SessionResult::of(e);
      }
    }
    done(std::move(result));
  });
}

void CashierSession::openPickup(const SessionCustomer& customer, std::optional<std::string> pickupAt, Done done) {
  // The customer's name becomes the pickup name, cut to 30 characters. If attaching the customer
  // or the time fails, the error is returned but the check stays open.
  openCheck({ServiceType::TAKEAWAY, std::nullopt, customer.fullName}, [this, customer, pickupAt, done](SessionResult result) {
    if (result.ok) {
      try {
        attachCustomer(customer, std::nullopt);
        setPickupTime(pickupAt);
      } catch (const DomainError& e) {
        result = SessionResult::of(e);
      }
    }
    done(std::move(result));
  });
}

// --- lines -----------------------------------------------------------------------------------

void CashierSession::addItem(const OrderItemInput& item) {
  const Check& check = requireCurrent();
  const auto lines = buildLines(item, lineContext(requireCatalog(), check.channel, check.serviceType));
  emit("LINES_ADDED", json::object{{"lines", lineRecords(lines)}});
}

std::optional<std::int64_t> CashierSession::previewTotal(const OrderItemInput& item) const {
  // Uses the check's catalog, or else the config's. With no check, prices are those of POS
  // takeaway, and any failure yields nothing instead of throwing.
  const auto catalog = catalog_ ? catalog_ : (config_.catalog ? config_.catalog() : nullptr);
  if (!catalog) return std::nullopt;
  try {
    const auto context = current_ ? lineContext(*catalog, current_->channel, current_->serviceType)
                                  : lineContext(*catalog, Channel::POS, ServiceType::TAKEAWAY);
    return linesTotalMinor(buildLines(item, context));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<ResolvedCode> CashierSession::resolveCode(std::string_view text) const {
  const auto catalog = catalog_ ? catalog_ : (config_.catalog ? config_.catalog() : nullptr);
  if (!catalog) return std::nullopt;
  const ScannedProduct scanned = findScanned(*catalog, text);
  if (!scanned.product) return std::nullopt;
  ResolvedCode code{scanned.product, std::nullopt, std::nullopt};
  if (scanned.label) {
    // A PRICE label gives an amount; any other kind gives a quantity in thousandths.
    if (scanned.label->kind == ScaleKind::PRICE) code.labelAmountMinor = scanned.label->amountMinor;
    else code.quantityMilli = scanned.label->quantityMilli;
  }
  return code;
}

std::string CashierSession::updateUnsentLine(const std::string& lineId, std::optional<std::int64_t> quantity,
                                             std::optional<std::string> note) {
  const Check& check = requireCurrent();
  const CheckLine* line = findLine(check, lineId);
  // Only active top-level lines not yet sent may be edited. The quantity is whole units from 1 to
  // 99, stored in thousandths, so 3 becomes 3000.
  if (!line || line->status != LineStatus::ACTIVE || line->parentLineId) throw DomainError("LINE_NOT_FOUND", "satır bulunamadı");
  if (line->roundId) throw DomainError("LINE_SENT", "mutfağa gitmiş satır değiştirilemez; iptal edin");
  if (quantity && (*quantity < 1 || *quantity > 99)) throw DomainError("QUANTITY_INVALID", "adet 1–99 olmalı");

  // The edit is done as a void of the old line plus an add of copies with fresh ids. Child links
  // are renamed, and renamed.at throws if a child comes before its parent in the copy.
  auto copy = linesWithDescendants(check, std::span(&lineId, 1));
  std::map<std::string, std::string> renamed;
  for (auto& l : copy) {
    const std::string fresh = newId();
    renamed.emplace(l.id, fresh);
    l.id = fresh;
    if (l.parentLineId) l.parentLineId = renamed.at(*l.parentLineId);
  }
  // The first copied line is treated as the edited line; an empty note text clears the note.
  CheckLine& top = copy.front();
  if (quantity) top.quantityMilli = *quantity * 1000;
  if (note) top.note = fitted(*note, 500);
  const std::string newLineId = top.id;

  emit("LINE_VOIDED", json::object{{"lineId", lineId}, {"reasonCode", "EDITED"}});
  emit("LINES_ADDED", json::object{{"lines", lineRecords(copy)}});
  return newLineId;
}

void CashierSession::voidLine(const std::string& lineId, const std::string& reasonCode,
                              const std::optional<std::string>& approvedByUserId) {
  json::object payload{{"lineId", lineId}, {"reasonCode", reasonCode}};
  if (approvedByUserId) payload["approvedByUserId"] = *approvedByUserId;
  emit("LINE_VOIDED", std::move(payload));
}

// Fresh ids go to the split-off line and to each descendant, excluding the original line;
// newChildIds maps each old id to its new one.
std::string CashierSession::splitLine(const std::string& lineId, std::int64_t quantityMilli) {
  const Check& check = requireCurrent();
  const std::string newLineId = newId();
  json::object children;
  for (const auto& l : linesWithDescendants(check, std::span(&lineId, 1)))
    if (l.id != lineId) children[l.id] = newId();
  emit("LINE_SPLIT", json::object{{"lineId", lineId}, {"quantityMilli", quantityMilli}, {"newLineId", newLineId},
                                  {"newChildIds", std::move(children)}});
  return newLineId;
}

bool CashierSession::lineSent(const std::string& lineId) const {
  const CheckLine* line = findLine(requireCurrent(), lineId);
  // An unknown line id counts as not sent.
  return line && line->roundId;
}

void CashierSession::sendToKitchen() {
  const Check& check = requireCurrent();
  const Catalog& catalog = requireCatalog();
  // No event is emitted when nextRound finds nothing to send.
  if (auto round = nextRound(check, catalog.stationRoutes, catalog.defaultStationId, config_.ids)) emit("ROUND_SENT", std::move(*round));
}

void CashierSession::sendKitchenNote(std::string_view text) {
  // NO_CHECK is raised before NOTE_EMPTY.
  requireCurrent();
  auto note = fitted(text, 200);
  if (!note) throw DomainError("NOTE_EMPTY", "not boş olamaz");
  emit("KITCHEN_NOTE_SENT", json::object{{"noteId", newId()}, {"text", *note}});
}

void CashierSession::setTableNote(std::string_view text) {
  auto note = fitted(text, 200);
  // With no check yet but a table pending, the note, possibly empty, is held for ensureCheck;
  // otherwise an event is emitted only when the note actually changes, and an empty text clears
  // it.
  if (!current_ && pendingTable_) {
    pendingNote_ = std::move(note);
    return;
  }
  if (requireCurrent().tableNote != note) emit("TABLE_NOTE_SET", json::object{{"note", orNull(note)}});
}

// --- customer and details --------------------------------------------------------------------

void CashierSession::attachCustomer(const SessionCustomer& customer, const std::optional<std::string>& addressId, bool withBilling) {
  // Only the address whose id matches addressId is sent; with no id, or no match, the event
  // carries no address.
  json::object payload{{"customerId", customer.id}, {"name", customer.fullName}};
  if (customer.phone) payload["phone"] = *customer.phone;
  for (const auto& a : customer.addresses) {
    if (!addressId || a.id != *addressId) continue;
    json::object address{{"line", a.line}};
    if (a.district) address["district"] = *a.district;
    if (a.city) address["city"] = *a.city;
    if (a.directions) address["directions"] = *a.directions;
    payload["address"] = std::move(address);
    break;
  }
  if (withBilling && customer.billing) payload["billing"] = *customer.billing;
  emit("CUSTOMER_ATTACHED", std::move(payload));
}

void CashierSession::attachAccount(const CustomerAccount& account) {
  // The account id is also sent as the customer id.
  json::object payload{{"customerId", account.id}, {"name", account.title}, {"accountId", account.id}};
  if (account.phone) payload["phone"] = *account.phone;
  if (account.billing) payload["billing"] = *account.billing;
  emit("CUSTOMER_ATTACHED", std::move(payload));
}

void CashierSession::setPickupTime(std::optional<std::string> pickupAt) {
  emit("PICKUP_TIME_SET", json::object{{"pickupAt", orNull(pickupAt)}});
}

Check CashierSession::park(std::optional<std::string> label) {
  // A check with no active lines cannot be parked; the label is cut to 60 characters.
  if (activeLines(requireCurrent()).empty()) throw DomainError("EMPTY", "bekletilecek ürün yok");
  Check parked = emit("CHECK_PARKED", json::object{{"label", orNull(label ? fitted(*label, 60) : std::nullopt)}});
  // After parking, no check is current; the caller gets the parked check back to recall it later.
  current_.reset();
  return parked;
}

void CashierSession::recall(const Check& parked) {
  current_ = emitter_.emit(&parked, parked.id, "CHECK_UNPARKED", json::object{}, userId_).check;
  // The catalog is looked up by the recalled check's own catalog version.
  catalog_ = catalogOf(*current_);
}

void CashierSession::voidCheck(const std::string& reasonCode, const std::optional<std::string>& approvedByUserId) {
  json::object payload{{"reasonCode", reasonCode}};
  if (approvedByUserId) payload["approvedByUserId"] = *approvedByUserId;
  emit("CHECK_VOIDED", std::move(payload));
  // release runs after the void event, leaving no current check.
  release();
}

void CashierSession::release() {
  // dropIfEmpty runs first so that an empty open check is voided as EMPTY_CHECK before the session
  // lets go of it.
  dropIfEmpty();
  current_.reset();
  pendingTable_.reset();
  pendingNote_.reset();
}

bool CashierSession::dropIfEmpty() {
  // The pending table and note are cleared in every case.
  pendingTable_.reset();
  pendingNote_.reset();
  // Voids only an OPEN check that has no active lines, no payments and no adjustments; it returns
  // false otherwise and leaves the check as it is.
  if (!current_ || current_->status != CheckStatus::OPEN || !activeLines(*current_).empty() || !current_->payments.empty() ||
      !current_->adjustments.empty())
    return false;
  emit("CHECK_VOIDED", json::object{{"reasonCode", "EMPTY_CHECK"}});
  current_.reset();
  return true;
}

} // namespace kuvel::domain
