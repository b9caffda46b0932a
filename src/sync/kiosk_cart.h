#pragma once
// A kiosk guest's cart, kept outside any check until payment, and how the kiosk prices: channel
// KIOSK, the guest's service type, the prices and tax rates in force now.
#include "catalog/availability.h"
#include "domain/build_lines.h"
#include "domain/campaigns.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::sync {

struct CartItem {
  std::string key;
  domain::OrderItemInput input;
  Product product;
  std::vector<domain::CheckLine> lines;   // built for the whole quantity
  std::int64_t unitTotalMinor = 0;        // the item built with quantity 1 (the whole item when that fails)
};

// An item built and priced: the lines and their total, or the refusal's code and message.
struct PricedItem {
  bool ok = false;
  std::int64_t totalMinor = 0;
  std::vector<domain::CheckLine> lines;
  std::string code, message;
};

struct KioskPricing {
  const Catalog& catalog;
  ServiceType serviceType = ServiceType::TAKEAWAY;
  TimePoint at;
  AvailabilityFn isAvailable; // empty: everything can be ordered
  domain::IdSource ids;

  domain::LineContext lineContext() const;
  std::optional<std::int64_t> price(ItemType type, std::string_view id) const;
  // A DomainError becomes a refusal; other failures are faults and pass.
  PricedItem priceItem(const domain::OrderItemInput& item) const;
  // Campaigns in the catalogue's zone, over the categories the kiosk shows now.
  domain::CampaignContext campaignContext() const;
};

class KioskCart {
public:
  const std::vector<CartItem>& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  const CartItem* find(const std::string& key) const;

  void append(CartItem item) { items_.push_back(std::move(item)); }
  // The item with `key` takes the new content and keeps its key and place.
  void replace(const std::string& key, CartItem item);
  void remove(const std::string& key);
  void clear() { items_.clear(); }

  // Unit totals times quantities, and the number of units.
  std::int64_t totalMinor() const;
  std::int64_t itemCount() const;
  // Every item's lines, in cart order.
  std::vector<domain::CheckLine> lines() const;
  std::vector<domain::OrderItemInput> inputs() const;

  // The upsell lists of the cart's products, in cart order, without products already in the cart,
  // unavailable ones, unknown identifiers or repeats; the first `count`.
  std::vector<Product> upsells(const Catalog& catalog, const std::function<bool(std::string_view)>& available, std::size_t count) const;

private:
  std::vector<CartItem> items_;
};

} // namespace kuvel::sync
