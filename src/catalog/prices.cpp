/*
 * Resolves item prices from layered price lists and picks the tax rate in force. The constructor
 * keeps only the layers matching the context's channel, service type, moment and brand, store or
 * store-group scope, and sorts them most specific first. operator() walks that order and returns
 * the first price found, preferring a dated change already due over the layer's plain item price.
 * taxRateAt separately picks the best-fitting tax entry.
 */
#include "catalog/prices.h"

#include <algorithm>
#include <tuple>

namespace kuvel {
namespace {

// Store outranks store group, which outranks brand.
int scopeRank(PriceScope scope) {
  switch (scope) {
  case PriceScope::STORE: return 3;
  case PriceScope::STORE_GROUP: return 2;
  case PriceScope::BRAND: return 1;
  }
  return 0;
}

} // namespace

PriceResolver::PriceResolver(std::span<const PriceLayer> layers, const PriceContext& context) : at_(context.at) {
  auto groupPriority = [&](const std::string& id) -> std::optional<int> {
    for (const auto& [groupId, priority] : context.storeGroups)
      if (groupId == id) return priority;
    return std::nullopt;
  };
  for (const auto& layer : layers) {
    // A layer without a channel fits every context; one with a channel needs an equal one, so a
    // context without a channel drops it.
    if (layer.channel && layer.channel != context.channel) continue;
    if (layer.serviceType && layer.serviceType != context.serviceType) continue;
    // Validity is half-open: from validFrom up to but not including validTo.
    if (layer.validFrom > at_ || (layer.validTo && !(at_ < *layer.validTo))) continue;
    bool inScope = (layer.scopeType == PriceScope::BRAND && layer.scopeId == context.brandId) ||
                   (layer.scopeType == PriceScope::STORE && layer.scopeId == context.storeId) ||
                   (layer.scopeType == PriceScope::STORE_GROUP && groupPriority(layer.scopeId));
    if (inScope) layers_.push_back(&layer);
  }
  auto rank = [&](const PriceLayer* l) {
    int priority = l->scopeType == PriceScope::STORE_GROUP ? groupPriority(l->scopeId).value_or(0) : 0;
    // Larger sorts first for every part but the list identifier.
    return std::make_tuple(l->channel.has_value(), l->serviceType.has_value(), scopeRank(l->scopeType), priority, l->validFrom);
  };
  std::sort(layers_.begin(), layers_.end(), [&](const PriceLayer* a, const PriceLayer* b) {
    auto ra = rank(a), rb = rank(b);
    if (ra != rb) return ra > rb;
    // Equal ranks fall back to ascending list identifier, so the order is deterministic.
    return a->priceListId < b->priceListId;
  });
}

std::optional<std::int64_t> PriceResolver::operator()(ItemType type, std::string_view id) const {
  // The buffer is reused per thread to build keys such as "PRODUCT:p1" without a new allocation
  // per call.
  thread_local std::string key;
  key.assign(type == ItemType::PRODUCT ? "PRODUCT:" : "MODIFIER:");
  key.append(id);
  for (const auto* layer : layers_) {
    if (auto changes = layer->changes.find(key); changes != layer->changes.end()) {
      const auto& list = changes->second;
      // The last change already due; the list is ascending by `from`.
      auto due = std::upper_bound(list.begin(), list.end(), at_, [](TimePoint at, const DatedPrice& p) { return at < p.from; });
      if (due != list.begin()) return std::prev(due)->priceMinor;
    }
    if (auto item = layer->items.find(key); item != layer->items.end()) return item->second;
  }
  return std::nullopt;
}

std::optional<std::int64_t> taxRateAt(std::span<const TaxRateEntry> entries, std::string_view taxCategoryCode, TimePoint at,
                                      std::optional<ServiceType> serviceType) {
  const TaxRateEntry* best = nullptr;
  for (const auto& e : entries) {
    if (e.taxCategoryCode != taxCategoryCode || e.validFrom > at || (e.validTo && !(at < *e.validTo))) continue;
    if (e.serviceType && e.serviceType != serviceType) continue;
    // Service-specific entries win, then the latest validFrom; on a tie the first entry found
    // stays.
    if (!best || std::make_pair(e.serviceType.has_value(), e.validFrom) > std::make_pair(best->serviceType.has_value(), best->validFrom))
      best = &e;
  }
  return best ? std::optional<std::int64_t>(best->rateBp) : std::nullopt;
}

} // namespace kuvel
