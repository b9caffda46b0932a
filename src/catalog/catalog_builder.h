#pragma once
// Puts a catalogue together in code: products, option groups with their options and categories,
// each priced on one price list as it is added. Identifiers are made from numbers under a fixed
// prefix, so a catalogue built this way has the same identifiers on every device and every run.
#include "catalog/catalog.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel {

// Keys of a price list's `items`: "PRODUCT:{id}" and "MODIFIER:{id}".
std::string productPriceKey(std::string_view productId);
std::string modifierPriceKey(std::string_view optionId);

class CatalogBuilder {
public:
  // Identifiers are `idPrefix` followed by the number, zero-padded to the 36 characters of a UUID:
  // prefix "0192f5a0-0000-7000-8000-" and 101 give "0192f5a0-0000-7000-8000-000000000101".
  CatalogBuilder(Catalog& catalog, PriceLayer& prices, std::string idPrefix);

  // Throws std::invalid_argument when the number is negative or does not fit after the prefix.
  std::string id(int n) const;

  // A product of tax category FOOD_SERVICE (change it on the result), its short name its name, and
  // its price on the price list. `groups` are option group numbers, in order.
  Product& product(int n, std::string code, std::string name, std::int64_t priceMinor, std::optional<std::string> route,
                   std::vector<int> groups = {}, ProductType type = ProductType::ITEM);

  struct OptionEntry {
    int n;
    std::string code;
    std::string name;
    std::int64_t priceMinor = 0; // 0: no price of its own
    bool isDefault = false;
    std::optional<std::string> removeName = std::nullopt;
    int linkedProduct = 0; // the product the option stands for, in combo groups
  };

  // Options are sorted as given, from 1.
  ModifierGroup& group(int n, std::string code, std::string name, int minSelect, int maxSelect, int freeSelectCount,
                       int maxQuantityPerOption, std::vector<OptionEntry> options);

  Category& category(int n, std::string code, std::string name, std::vector<int> products);

  // A campaign target by category and product numbers; an empty list is left out.
  boost::json::object target(std::initializer_list<int> categories, std::initializer_list<int> products = {}) const;

  void upsell(int from, std::initializer_list<int> to);

private:
  Catalog& catalog_;
  PriceLayer& prices_;
  std::string idPrefix_;
};

} // namespace kuvel
