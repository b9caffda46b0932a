/*
 * Fills a Catalog and a PriceLayer that the caller owns, through references the builder holds, and
 * turns small numbers into fixed 36-character identifiers with id(). Each product, and each option
 * with a price, is written into the layer when it is added. The layer must therefore stay in place
 * until the last priced item is added. Products and categories are appended in call order, groups
 * go into a keyed container, and upsell lists grow under the source product's identifier.
 */
#include "catalog/catalog_builder.h"

#include <boost/json/array.hpp>

#include <stdexcept>

namespace kuvel {
namespace json = boost::json;

namespace {
constexpr std::size_t uuidLength = 36;
}

std::string productPriceKey(std::string_view productId) { return "PRODUCT:" + std::string(productId); }
std::string modifierPriceKey(std::string_view optionId) { return "MODIFIER:" + std::string(optionId); }

CatalogBuilder::CatalogBuilder(Catalog& catalog, PriceLayer& prices, std::string idPrefix)
    : catalog_(catalog), prices_(prices), idPrefix_(std::move(idPrefix)) {}

// Zeros go between the prefix and the digits, so every identifier is exactly 36 characters: with a
// 24-character prefix and n = 7 that is 11 zeros, then "7". A 24-character prefix leaves room for
// 12 digits, more than any 32-bit int has, so with such a prefix only negative numbers throw.
std::string CatalogBuilder::id(int n) const {
  const std::string digits = std::to_string(n);
  if (n < 0 || idPrefix_.size() + digits.size() > uuidLength)
    throw std::invalid_argument("catalogue number " + digits + " does not fit after " + idPrefix_);
  return idPrefix_ + std::string(uuidLength - idPrefix_.size() - digits.size(), '0') + digits;
}

Product& CatalogBuilder::product(int n, std::string code, std::string name, std::int64_t priceMinor,
                                 std::optional<std::string> route, std::vector<int> groups, ProductType type) {
  Product p;
  p.id = id(n);
  p.code = std::move(code);
  p.productType = type;
  p.name = name;
  p.shortName = std::move(name);
  p.taxCategoryCode = "FOOD_SERVICE";
  p.kitchenRouteCode = std::move(route);
  for (int g : groups) p.modifierGroups.push_back({id(g), std::nullopt, std::nullopt});
  // emplace leaves an existing entry alone, so a product number used twice keeps its first price
  // while the product itself is appended a second time.
  prices_.items.emplace(productPriceKey(p.id), priceMinor);
  auto key = p.id;
  catalog_.products.emplace_back(std::move(key), std::move(p));
  return catalog_.products.back().second;
}

ModifierGroup& CatalogBuilder::group(int n, std::string code, std::string name, int minSelect, int maxSelect,
                                     int freeSelectCount, int maxQuantityPerOption, std::vector<OptionEntry> options) {
  ModifierGroup g;
  g.id = id(n);
  g.code = std::move(code);
  g.name = std::move(name);
  g.minSelect = minSelect;
  g.maxSelect = maxSelect;
  g.freeSelectCount = freeSelectCount;
  g.maxQuantityPerOption = maxQuantityPerOption;
  int sortOrder = 0;
  for (auto& entry : options) {
    ModifierOption o;
    o.id = id(entry.n);
    o.code = std::move(entry.code);
    o.name = entry.name;
    o.shortName = std::move(entry.name);
    o.isDefault = entry.isDefault;
    o.sortOrder = ++sortOrder;
    o.removeName = std::move(entry.removeName);
    // 0 means no linked product, so product number 0 can never be linked.
    if (entry.linkedProduct) o.linkedProductId = id(entry.linkedProduct);
    // A zero price writes no MODIFIER entry at all, whereas product() always emplaces a PRODUCT
    // entry.
    if (entry.priceMinor) prices_.items.emplace(modifierPriceKey(o.id), entry.priceMinor);
    g.options.push_back(std::move(o));
  }
  auto key = g.id;
  // If the number was used before, emplace keeps the earlier group and returns it, although the
  // new options' prices were already written above.
  return catalog_.modifierGroups.emplace(std::move(key), std::move(g)).first->second;
}

Category& CatalogBuilder::category(int n, std::string code, std::string name, std::vector<int> products) {
  Category cat{id(n), std::move(code), std::move(name), {}};
  for (int p : products) cat.productIds.push_back(id(p));
  catalog_.categories.push_back(std::move(cat));
  return catalog_.categories.back();
}

json::object CatalogBuilder::target(std::initializer_list<int> categories, std::initializer_list<int> products) const {
  json::object t;
  auto ids = [this](std::initializer_list<int> numbers) {
    json::array list;
    for (int n : numbers) list.emplace_back(id(n));
    return list;
  };
  if (categories.size()) t["categoryIds"] = ids(categories);
  if (products.size()) t["productIds"] = ids(products);
  return t;
}

void CatalogBuilder::upsell(int from, std::initializer_list<int> to) {
  auto& list = catalog_.upsells[id(from)];
  for (int n : to) list.push_back(id(n));
}

} // namespace kuvel
