/*
 * A hand-built catalogue for domain tests, exposed to buildLines through a LineContext. The
 * context's callbacks capture this, so they read the fixture's prices, tax rates, sold-out set and
 * id counter at the time a line is built. That means a test can change any of these after calling
 * context() and later builds will see the change, but the fixture must outlive every context it
 * hands out. Line ids come from one counter, so the lines built from one fixture are numbered id1,
 * id2, and so on in build order.
 */
#pragma once
// A small catalogue: a burger with optional ingredients, sauces and a size, a cola, and a menu
// (combo) of a burger and a drink.
#include "domain/build_lines.h"

#include <map>
#include <set>

namespace kuvel::domain::testing {

// The id doubles as the option's code and the name as its short name. A linked product id makes
// the option stand for that product, which is how the combo's main and drink components are
// declared.
inline ModifierOption option(const std::string& id, const std::string& name, bool isDefault = false,
                             std::optional<std::string> linked = std::nullopt) {
  ModifierOption o;
  o.id = id;
  o.code = id;
  o.name = name;
  o.shortName = name;
  o.isDefault = isDefault;
  o.linkedProductId = std::move(linked);
  return o;
}

// The id doubles as the group code; min and max bound how many options may be selected from the
// group.
inline ModifierGroup group(const std::string& id, const std::string& name, int min, int max, std::vector<ModifierOption> options) {
  ModifierGroup g;
  g.id = id;
  g.code = id;
  g.name = name;
  g.minSelect = min;
  g.maxSelect = max;
  g.options = std::move(options);
  return g;
}

struct MenuFixture {
  Catalog catalog;
  std::map<std::string, std::int64_t> prices; // "PRODUCT:id" / "MODIFIER:id"
  // Tax rates keyed by tax category code; the rate callback returns nullopt for a code that is not
  // listed.
  std::map<std::string, std::int64_t> rates{{"FOOD", 1000}, {"DRINK", 2000}};
  // Ids that the availability callback reports as unavailable; the item type is ignored, so
  // product and option ids share one set.
  std::set<std::string> soldOut;
  int nextId = 0;

  MenuFixture() {
    auto ingredients = group("g-ing", "Malzemeler", 0, 8,
                             {option("m-onion", "Soğan", true), option("m-tomato", "Domates", true), option("m-pickle", "Turşu", true),
                              option("m-lettuce", "Marul", true)});
    // Leaving out the default onion yields a line named by this removeName.
    ingredients.options[0].removeName = "Soğansız";
    ingredients.maxQuantityPerOption = 2;
    addGroup(ingredients);
    auto sauces = group("g-sauce", "Soslar", 0, 4, {option("m-ketchup", "Ketçap"), option("m-mayo", "Mayonez"), option("m-bbq", "Barbekü")});
    // Two of the up to four sauce selections are marked by freeSelectCount, and each sauce may be
    // taken at most twice.
    sauces.freeSelectCount = 2;
    sauces.maxQuantityPerOption = 2;
    addGroup(sauces);
    addGroup(group("g-size", "Boy", 1, 1, {option("m-regular", "Normal", true), option("m-large", "Büyük")}));
    addGroup(group("g-extra", "Ekstra", 0, 2, {option("m-cheese", "Peynir")}));
    // The main, drink and side options link to products, so picking them in a combo builds
    // component lines.
    addGroup(group("g-main", "Ana ürün", 1, 1, {option("m-burger", "Burger", true, "burger")}));
    addGroup(group("g-drink", "İçecek", 1, 1, {option("m-cola", "Kola", true, "cola"), option("m-cola-l", "Büyük Kola", false, "cola")}));
    addGroup(group("g-side", "Yan", 0, 1, {option("m-menu", "İç menü", false, "menu")}));
    // addGroup moved its copy into the catalogue, so later changes have to go through the stored
    // group.
    groupNamed("g-extra").maxQuantityPerOption = 3;

    // Only the burger and the platter route to GRILL and the cola to BAR; the menu has no route
    // code.
    addProduct("burger", "Burger Klasik", ProductType::ITEM, "FOOD", "GRILL", {"g-ing", "g-sauce", "g-size", "g-extra"});
    addProduct("cola", "Kola", ProductType::ITEM, "DRINK", "BAR", {});
    addProduct("menu", "Burger Menü", ProductType::COMBO, "FOOD", std::nullopt, {"g-main", "g-drink"});
    addProduct("platter", "Tabak", ProductType::ITEM, "FOOD", "GRILL", {"g-drink"});
    // Prices in minor units, keyed exactly as the price callback builds its key. Options that are
    // not listed, such as the ingredients, have no price.
    prices = {{"PRODUCT:burger", 17000}, {"PRODUCT:cola", 4000}, {"PRODUCT:menu", 25000}, {"PRODUCT:platter", 9000},
              {"MODIFIER:m-ketchup", 500},  {"MODIFIER:m-mayo", 500},   {"MODIFIER:m-bbq", 700},     {"MODIFIER:m-large", 1500},
              {"MODIFIER:m-cheese", 1000},  {"MODIFIER:m-cola-l", 300}};
  }

  // at throws for an unknown group id instead of inserting an empty group.
  ModifierGroup& groupNamed(const std::string& id) { return catalog.modifierGroups.at(id); }
  void addGroup(ModifierGroup g) { catalog.modifierGroups.emplace(g.id, std::move(g)); }

  // productIndex gives the position in products, whose elements pair the id with the Product.
  Product& product(const std::string& id) { return catalog.products[catalog.productIndex.at(id)].second; }
  void addProduct(const std::string& id, const std::string& name, ProductType type, const std::string& tax,
                  std::optional<std::string> route, const std::vector<std::string>& groups) {
    Product p;
    p.id = id;
    p.code = id;
    p.name = name;
    // The text up to the first space, so "Burger Klasik" gives "Burger". A name without a space is
    // kept whole, because find returns npos and substr then takes the rest.
    p.shortName = name.substr(0, name.find(' '));
    p.productType = type;
    p.taxCategoryCode = tax;
    p.kitchenRouteCode = std::move(route);
    for (const auto& g : groups) p.modifierGroups.push_back({g, std::nullopt, std::nullopt});
    // The index is recorded before emplace_back, so it equals the new element's position.
    catalog.productIndex.emplace(id, catalog.products.size());
    catalog.products.emplace_back(id, std::move(p));
  }

  LineContext context() {
    return LineContext{
        catalog,
        [this](ItemType type, std::string_view id) -> std::optional<std::int64_t> {
          // The key is enumName(type) + ":" + id, so a PRODUCT lookup for "burger" finds 17000,
          // while "m-onion" has no key and yields nullopt.
          auto found = prices.find(std::string(enumName(type)) + ":" + std::string(id));
          if (found == prices.end()) return std::nullopt;
          return found->second;
        },
        [this](std::string_view code) -> std::optional<std::int64_t> {
          auto found = rates.find(std::string(code));
          if (found == rates.end()) return std::nullopt;
          return found->second;
        },
        [this](ItemType, std::string_view id) { return !soldOut.contains(std::string(id)); },
        [this] { return "id" + std::to_string(++nextId); },
    };
  }

  // Builds with a fresh context each call, reading the fixture's state as it is now.
  std::vector<CheckLine> build(const OrderItemInput& item) { return buildLines(item, context()); }
};

} // namespace kuvel::domain::testing
