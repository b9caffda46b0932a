/*
 * Keeps one guest's cart, priced against the active catalogue, and opens a check only when payment
 * needs one. Every event goes through emit, which hands it to the emitter together with the
 * session's copy of that check; track then stores the event, replaces the copy in checks_, and
 * mirrors any check that may hold money into the unsettled record. A catalogue offered while a
 * cart or check is in progress waits in pending_ until reset. The constructor rebuilds the checks
 * a previous run stored as unsettled. Cart edits void an open check that has no live payment, so
 * the next payment opens a new check from the changed cart.
 */
#include "sync/kiosk_session.h"

#include "base/domain_error.h"
#include "base/turkish_text.h"
#include "domain/apply_event.h"
#include "domain/payload.h"

#include <algorithm>
#include <stdexcept>

namespace kuvel::sync {
namespace json = boost::json;
using domain::Check;

namespace {

// A check in any of these three end states is never counted as holding money, whatever its
// payments say.
bool finished(const Check& check) {
  return check.status == CheckStatus::CLOSED || check.status == CheckStatus::VOIDED || check.status == CheckStatus::EXPIRED;
}

// A check that may hold the guest's money: a charge in flight or captured, and not finished.
bool holdsMoney(const Check& check) {
  // A pending or captured charge counts and a failed one does not; payments in any other direction
  // are ignored here.
  return !finished(check) && std::any_of(check.payments.begin(), check.payments.end(), [](const domain::CheckPayment& p) {
           return p.direction == PaymentDirection::CHARGE && p.status != PaymentStatus::FAILED;
         });
}

// Runs once, in the initializer list; after it the members dereference catalog, fiscal and clock
// and call businessDate without further checks.
KioskSessionConfig checked(KioskSessionConfig config) {
  if (!config.catalog || !config.fiscal || !config.clock || !config.businessDate)
    throw std::invalid_argument("a kiosk session needs a catalogue, a fiscal device, a clock and a business date");
  return config;
}

} // namespace

// The initializers rely on member declaration order: config_ is built before the members that read
// it, and record_ before fiscal_, which wraps it.
KioskSession::KioskSession(events::EventFactory& factory, domain::EventSink sink, KioskSessionConfig config)
    : emitter_(factory, std::move(sink)), config_(checked(std::move(config))), catalog_(config_.catalog),
      lastDisplayNumber_(config_.lastDisplayNumber), record_(config_.store, config_.unsettledKey), fiscal_(*config_.fiscal, record_) {
  for (auto& [checkId, history] : record_.stored()) {
    // Starts empty, so the first stored event is applied to nullptr and creates the check.
    std::optional<Check> rebuilt;
    try {
      for (const auto& event : history) rebuilt = domain::applyEvent(rebuilt ? &*rebuilt : nullptr, event.envelope());
    } catch (const std::exception&) {
      continue; // a history this build cannot apply is not ours to settle
    }
    // stored() leaves out empty histories, so the loop above ran at least once and rebuilt holds a
    // value.
    checks_[checkId] = std::move(*rebuilt);
    unsettled_[checkId] = std::move(history);
  }
  // Rewriting drops the histories that could not be applied, so the record keeps only the checks
  // this session now tracks.
  record_.write(unsettled_);
}

// Catalogue

std::shared_ptr<const Catalog> KioskSession::display() { return translations_.display(catalog_, language); }

CatalogOffer KioskSession::offerCatalog(std::shared_ptr<const Catalog> catalog) {
  // Offers are compared with the newest known catalogue, so the one already waiting is not taken
  // again. Example: active version 3, pending 4; offering 4 is IGNORED, offering 5 replaces the
  // pending one.
  const auto& newest = pending_ ? pending_ : catalog_;
  if (!catalog || catalog == newest || catalog->version == newest->version) return CatalogOffer::IGNORED;
  // Only an empty cart with no current check takes the catalogue at once; otherwise it waits for
  // reset and the cart keeps its old prices.
  if (cart_.empty() && !currentId_) {
    catalog_ = std::move(catalog);
    pending_.reset();
    return CatalogOffer::APPLIED;
  }
  pending_ = std::move(catalog);
  return CatalogOffer::PENDING;
}

bool KioskSession::isAvailable(std::string_view productId) const {
  return !config_.isAvailable || isOrderable(*catalog_, productId, config_.isAvailable);
}

KioskPricing KioskSession::pricing() const {
  // Built anew on each call and reads the clock each time, so two calls can price differently as
  // time passes.
  return KioskPricing{*catalog_, serviceType, config_.clock->now(), config_.isAvailable, config_.ids};
}

std::optional<std::int64_t> KioskSession::price(ItemType type, std::string_view id) const { return pricing().price(type, id); }

// Cart

PricedItem KioskSession::priceItem(const domain::OrderItemInput& item) const { return pricing().priceItem(item); }

PricedItem KioskSession::build(const domain::OrderItemInput& item, const std::string& key, bool replacing) {
  const KioskPricing prices = pricing();
  PricedItem priced = prices.priceItem(item);
  // A price failure returns before anything else, leaving the cart and the open check untouched.
  if (!priced.ok) return priced;
  try {
    // A changed cart voids an open check that has no live payment; if voiding throws, the failure
    // is returned and the cart is left as it was.
    abandonCheck("CART_CHANGED");
  } catch (const DomainError& e) {
    return PricedItem{false, 0, {}, e.code(), e.what()};
  }
  domain::OrderItemInput one = item;
  one.quantity = 1;
  one.quantityMilli.reset();
  // The unit price is the item priced at quantity 1 with no milli quantity; if that fails the
  // whole total is kept instead. Example: three of an item totalling 4500 store a unit of 1500.
  const PricedItem unit = prices.priceItem(one);
  CartItem entry{key, item, *catalog_->product(item.productId), priced.lines, unit.ok ? unit.totalMinor : priced.totalMinor};
  if (replacing) cart_.replace(key, std::move(entry));
  else cart_.append(std::move(entry));
  return priced;
}

PricedItem KioskSession::add(const domain::OrderItemInput& item) { return build(item, domain::nextId(config_.ids), false); }

PricedItem KioskSession::replace(const std::string& key, const domain::OrderItemInput& item) {
  // An unknown key fails without voiding the open check.
  if (!cart_.find(key)) return PricedItem{false, 0, {}, "ITEM_NOT_FOUND", "Sepette böyle bir ürün yok."};
  return build(item, key, true);
}

// An unknown key is ignored. A quantity of zero or less removes the item; any other goes through
// build under the same key, whose result is dropped, so a failed price leaves the item as it was.
void KioskSession::setQuantity(const std::string& key, std::int64_t quantity) {
  const CartItem* item = cart_.find(key);
  if (!item) return;
  if (quantity <= 0) {
    abandonCheck("CART_CHANGED");
    cart_.remove(key);
    return;
  }
  domain::OrderItemInput input = item->input;
  input.quantity = quantity;
  build(input, key, true);
}

// Computed from the cart lines on every call; nothing is cached.
domain::CampaignResult KioskSession::promotions() const {
  const auto lines = cart_.lines();
  const auto items = domain::campaignItems(lines);
  const auto campaigns = domain::readCampaigns(catalog_->campaigns);
  return domain::evaluateCampaigns(items, campaigns, pricing().campaignContext());
}

// Example: a cart of 10000 with 1500 in campaign discounts gives 8500.
std::int64_t KioskSession::payableMinor() const { return totalMinor() - promotions().totalDiscountMinor; }

std::vector<Product> KioskSession::upsells(std::size_t count) const {
  return cart_.upsells(*catalog_, [this](std::string_view id) { return isAvailable(id); }, count);
}

// The guest's check

void KioskSession::abandonCheck(const char* reason) {
  const Check* open = check();
  if (!open || open->status != CheckStatus::OPEN) return;
  // Any payment that is not FAILED, pending or captured, in either direction, keeps the check
  // open.
  const bool moneyInvolved = std::any_of(open->payments.begin(), open->payments.end(),
                                         [](const domain::CheckPayment& p) { return p.status != PaymentStatus::FAILED; });
  if (moneyInvolved) return;
  emit(open->id, "CHECK_VOIDED", json::object{{"reasonCode", reason}});
  // Cleared only after the void event, so if emit throws the check stays current.
  currentId_.reset();
}

bool KioskSession::reset() {
  if (paying_) return false;
  abandonCheck("CUSTOMER_LEFT");
  cart_.clear();
  pickupName.clear();
  tableTent.clear();
  billing.reset();
  serviceType = ServiceType::TAKEAWAY;
  // Cleared even when abandonCheck kept a check with money in it; that check stays in checks_ and,
  // while it holds money, in the unsettled record.
  currentId_.reset();
  // A catalogue that waited for this guest to finish becomes active here.
  if (pending_) catalog_ = std::move(pending_);
  pending_.reset();
  return true;
}

void KioskSession::ensureCheck(std::function<void(std::optional<DomainError>)> done) {
  if (const Check* open = check(); open && open->status == CheckStatus::OPEN) return done(std::nullopt);
  if (cart_.empty()) return done(DomainError("CART_EMPTY", "cart is empty"));
  // opening_ stays set while the hub is asked for a number, so a second call meanwhile is refused
  // instead of opening two checks.
  if (opening_) return done(DomainError("BUSY", "Sipariş hazırlanıyor; lütfen bekleyin."));
  auto open = [this, done](std::optional<std::int64_t> hubNumber) {
    opening_ = false;
    try {
      // The cart is checked again because it may have been emptied while the hub answered.
      if (cart_.empty()) throw DomainError("CART_EMPTY", "cart is empty");
      std::int64_t number = 0;
      if (hubNumber) number = *hubNumber;
      else lastDisplayNumber_ = number = domain::nextLocalNumber(lastDisplayNumber_, config_.numberRange);
      openCheck(number);
    } catch (const DomainError& e) {
      return done(e);
    }
    done(std::nullopt);
  };
  // Without a number source the check opens before ensureCheck returns.
  if (!config_.numberSource) return open(std::nullopt);
  opening_ = true;
  config_.numberSource(config_.businessDate(), open);
}

boost::json::object KioskSession::openPayload(std::int64_t displayNumber) const {
  json::object payload{{"businessDate", config_.businessDate()},
                       {"displayNumber", displayNumber},
                       {"channel", "KIOSK"},
                       {"serviceType", std::string(enumName(serviceType))},
                       {"paymentTiming", "PREPAY"},
                       {"currencyCode", catalog_->currencyCode},
                       {"catalogVersion", catalog_->version}};
  const auto name = trimmed(pickupName);
  // The trimmed pickup name is cut to 30 characters; an empty one is sent as null.
  payload["pickupName"] = name.empty() ? json::value(nullptr) : json::value(firstCharacters(name, 30));
  const auto stand = trimmed(tableTent);
  // A table tent is sent only for dine-in and only when not blank, cut to 8 characters.
  if (serviceType == ServiceType::DINE_IN && !stand.empty()) payload["tableTent"] = firstCharacters(stand, 8);
  return payload;
}

void KioskSession::openCheck(std::int64_t displayNumber) {
  const std::string checkId = domain::nextId(config_.ids);
  // Events go in this order: the open, all cart lines in one LINES_ADDED, then one event per
  // campaign adjustment.
  emit(checkId, "CHECK_OPENED", openPayload(displayNumber));
  currentId_ = checkId;
  const auto lines = cart_.lines();
  json::array records;
  for (const auto& line : lines) records.push_back(domain::payload::lineRecord(line));
  emit(checkId, "LINES_ADDED", json::object{{"lines", std::move(records)}});
  const auto campaigns = domain::readCampaigns(catalog_->campaigns);
  for (auto& adjustment : domain::campaignAdjustments(lines, campaigns, pricing().campaignContext(), config_.ids))
    emit(checkId, adjustment.type, std::move(adjustment.payload));
}

// Events

domain::Emitted KioskSession::emit(const std::string& checkId, const std::string& type, json::object payload) {
  auto known = checks_.find(checkId);
  // A check not yet known is passed as nullptr, which is how the opening event creates it.
  domain::Emitted emitted = emitter_.emit(known == checks_.end() ? nullptr : &known->second, checkId, type, std::move(payload));
  track(emitted);
  return emitted;
}

void KioskSession::track(const domain::Emitted& emitted) {
  const std::string& checkId = emitted.event.envelope().checkId;
  // Every event is kept in events_, whether or not its check holds money.
  events_.push_back(emitted.event);
  checks_[checkId] = emitted.check;
  auto kept = unsettled_.find(checkId);
  if (holdsMoney(emitted.check)) {
    if (kept != unsettled_.end()) kept->second.push_back(emitted.event);
    else {
      // A check that has just begun to hold money gets its whole history copied from events_, so
      // the stored record can rebuild it from its first event; later events are only appended.
      auto& history = unsettled_[checkId];
      for (const auto& event : events_)
        if (event.envelope().checkId == checkId) history.push_back(event);
    }
    record_.write(unsettled_);
  } else if (kept != unsettled_.end()) {
    unsettled_.erase(kept);
    record_.write(unsettled_);
  }
}

domain::CheckWriter KioskSession::writerFor(const std::string& checkId) {
  // The getter reads checks_ when called, so it sees the events emitted since; at() throws if the
  // check is unknown.
  return domain::CheckWriter{[this, checkId]() -> const Check& { return checks_.at(checkId); },
                             [this, checkId](const std::string& type, json::object payload) { emit(checkId, type, std::move(payload)); }};
}

// Read access

const Check* KioskSession::check() const { return currentId_ ? checkState(*currentId_) : nullptr; }

const Check* KioskSession::checkState(const std::string& checkId) const {
  auto found = checks_.find(checkId);
  return found == checks_.end() ? nullptr : &found->second;
}

std::vector<Check> KioskSession::knownChecks() const {
  std::vector<Check> all;
  // Copies every check, the current one, voided ones and those restored at start.
  for (const auto& [id, check] : checks_) all.push_back(check);
  return all;
}

} // namespace kuvel::sync
