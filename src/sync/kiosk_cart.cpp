/*
 * KioskPricing prices items for the KIOSK channel at one fixed time and service type: it builds a
 * price resolver, tax lookup and availability check into a LineContext, and turns DomainErrors
 * from building lines into a refusal. KioskCart keeps CartItems in order, found by key; their
 * lines and unit totals are set by whoever builds the item, and the cart only sums, flattens and
 * suggests upsells from them.
 */
#include "sync/kiosk_cart.h"

#include "base/domain_error.h"
#include "base/money.h"
#include "catalog/menus.h"
#include "catalog/prices.h"
#include "domain/payment_events.h"
#include "domain/sale_lines.h"

#include <algorithm>

namespace kuvel::sync {

domain::LineContext KioskPricing::lineContext() const {
  // The resolver is built once and captured by value; taxes are read through a pointer to the
  // catalogue, so the catalogue must outlive the returned context.
  const PriceResolver resolver = priceResolver(catalog.priceLayers, PriceContext{catalog.brandId, catalog.storeId, {}, Channel::KIOSK, serviceType, at});
  const Catalog* source = &catalog;
  return domain::LineContext{
      catalog,
      [resolver](ItemType type, std::string_view id) { return resolver(type, id); },
      [source, at = at, serviceType = serviceType](std::string_view code) { return taxRateAt(source->taxRates, code, at, serviceType); },
      isAvailable,
      ids ? std::function<std::string()>(ids) : std::function<std::string()>{},
  };
}

std::optional<std::int64_t> KioskPricing::price(ItemType type, std::string_view id) const {
  // Builds a fresh resolver with the same context as lineContext on every call.
  return priceResolver(catalog.priceLayers, PriceContext{catalog.brandId, catalog.storeId, {}, Channel::KIOSK, serviceType, at})(type, id);
}

PricedItem KioskPricing::priceItem(const domain::OrderItemInput& item) const {
  PricedItem priced;
  try {
    // Any DomainError from building or totalling becomes a refusal with its code and message;
    // other exceptions leave this method.
    priced.lines = domain::buildLines(item, lineContext());
    priced.totalMinor = domain::linesTotalMinor(priced.lines);
    priced.ok = true;
  } catch (const DomainError& e) {
    priced = PricedItem{false, 0, {}, e.code(), e.what()};
  }
  return priced;
}

domain::CampaignContext KioskPricing::campaignContext() const {
  domain::CampaignContext context;
  context.at = at;
  context.timeZone = std::string(catalog.scheduleTimeZone());
  context.channel = Channel::KIOSK;
  context.serviceType = serviceType;
  // Campaign categories come only from those visible on the KIOSK channel at `at`.
  context.categoriesOf = categoriesIndex(visibleCategories(catalog, Channel::KIOSK, at));
  return context;
}

const CartItem* KioskCart::find(const std::string& key) const {
  // The first item with that key; the pointer goes stale after append, remove or clear.
  auto at = std::find_if(items_.begin(), items_.end(), [&](const CartItem& i) { return i.key == key; });
  return at == items_.end() ? nullptr : &*at;
}

void KioskCart::replace(const std::string& key, CartItem item) {
  // Every item with the key is replaced and gets the key back; an unknown key changes nothing.
  for (auto& existing : items_)
    if (existing.key == key) {
      item.key = key;
      existing = std::move(item);
    }
}

void KioskCart::remove(const std::string& key) {
  std::erase_if(items_, [&](const CartItem& i) { return i.key == key; });
}

std::int64_t KioskCart::totalMinor() const {
  // Summed in 128 bits so products and sums cannot overflow on the way, then passed through
  // checkSafe; e.g. a unit total of 1250 with quantity 3 adds 3750.
  Int128 total = 0;
  for (const auto& item : items_) total += Int128(item.unitTotalMinor) * item.input.quantity;
  return checkSafe(total, "cart total");
}

std::int64_t KioskCart::itemCount() const {
  std::int64_t count = 0;
  // Counts units, not items: quantities 2 and 1 give 3.
  for (const auto& item : items_) count += item.input.quantity;
  return count;
}

std::vector<domain::CheckLine> KioskCart::lines() const {
  std::vector<domain::CheckLine> all;
  for (const auto& item : items_) all.insert(all.end(), item.lines.begin(), item.lines.end());
  return all;
}

std::vector<domain::OrderItemInput> KioskCart::inputs() const {
  std::vector<domain::OrderItemInput> all;
  for (const auto& item : items_) all.push_back(item.input);
  return all;
}

std::vector<Product> KioskCart::upsells(const Catalog& catalog, const std::function<bool(std::string_view)>& available,
                                        std::size_t count) const {
  std::vector<Product> out;
  // A product counts as taken when it is in the cart or already suggested, so repeats across lists
  // are skipped.
  auto taken = [&](std::string_view id) {
    return std::any_of(items_.begin(), items_.end(), [&](const CartItem& i) { return i.product.id == id; }) ||
           std::any_of(out.begin(), out.end(), [&](const Product& p) { return p.id == id; });
  };
  for (const auto& item : items_) {
    auto list = catalog.upsells.find(item.product.id);
    if (list == catalog.upsells.end()) continue;
    for (const auto& id : list->second) {
      // Checked before adding, so the result stops at exactly `count`; a count of 0 gives nothing
      // once a list is reached.
      if (out.size() == count) return out;
      const Product* product = catalog.product(id);
      if (product && !taken(id) && available(id)) out.push_back(*product);
    }
  }
  return out;
}

} // namespace kuvel::sync
