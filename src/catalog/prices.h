#pragma once
// Prices over layered price lists with dated changes, and the tax rate in force.
#include "catalog/catalog.h"

#include <span>

namespace kuvel {

struct PriceContext {
  std::string brandId;
  std::string storeId;
  std::vector<std::pair<std::string, int>> storeGroups; // identifier and priority; devices pass none
  std::optional<Channel> channel;
  std::optional<ServiceType> serviceType;
  TimePoint at;
};

// Answers prices for one context; the moment is fixed when it is made. The layers must outlive it.
class PriceResolver {
public:
  PriceResolver(std::span<const PriceLayer> layers, const PriceContext& context);

  // The price from the most specific list that has the item, or nothing.
  std::optional<std::int64_t> operator()(ItemType type, std::string_view id) const;

private:
  std::vector<const PriceLayer*> layers_; // most specific first
  TimePoint at_;
};

inline PriceResolver priceResolver(std::span<const PriceLayer> layers, const PriceContext& context) {
  return PriceResolver(layers, context);
}

// Rate in basis points of a tax category at an instant, or nothing.
std::optional<std::int64_t> taxRateAt(std::span<const TaxRateEntry> entries, std::string_view taxCategoryCode, TimePoint at,
                                      std::optional<ServiceType> serviceType);

} // namespace kuvel
