/*
 * Checks the catalogue that fallbackCatalog builds for a store id: its fixed identity fields,
 * kitchen station routing, price and tax resolution, how modifier options link to products, menu
 * and code lookups, and orderability under availability entries. The helpers byName and option
 * scan the catalogue linearly and throw std::runtime_error when nothing matches, so a misspelled
 * name fails the test instead of yielding a reference to nothing. Each test builds its own
 * catalogue, so tests share no state. The last test checks that orderability answers agree between
 * the catalogue as built, a value copy, and a copy whose orderability index is cleared.
 */
#include "catalog/availability.h"
#include "catalog/fallback_catalog.h"
#include "catalog/lookup.h"
#include "catalog/menus.h"
#include "catalog/prices.h"
#include "support/instant_at.h"

#include <gtest/gtest.h>

#include <set>

using namespace kuvel;

namespace {

// Returns the first product whose display name matches, in the products map's iteration order;
// names are assumed unique, since a second product with the same name would never be found.
const Product& byName(const Catalog& c, std::string_view name) {
  for (const auto& [key, p] : c.products)
    if (p.name == name) return p;
  throw std::runtime_error("no product " + std::string(name));
}

// Looks in every group with the given name, not only the first, and returns the first option with
// the option name.
const ModifierOption& option(const Catalog& c, std::string_view groupName, std::string_view optionName) {
  for (const auto& [key, g] : c.modifierGroups)
    if (g.name == groupName)
      for (const auto& o : g.options)
        if (o.name == optionName) return o;
  throw std::runtime_error("no option " + std::string(optionName));
}

using test::at;

} // namespace

// A non-empty store id is copied unchanged into storeId, while every other identity field is fixed
// by the builder whatever id is passed.
TEST(FallbackCatalog, CarriesTheFixedIdentityAndTheDevicesStore) {
  auto c = fallbackCatalog("0192f5a0-1111-7000-8000-00000000beef");
  EXPECT_EQ(c->version, 0);
  EXPECT_EQ(c->currencyCode, "TRY");
  EXPECT_EQ(c->locale, "tr-TR");
  EXPECT_EQ(c->timeZone, "Europe/Istanbul");
  EXPECT_EQ(c->publishedAt, "2026-10-23T00:00:00Z");
  EXPECT_EQ(c->brandId, "0192f5a0-0000-7000-8000-0000000000b0");
  EXPECT_EQ(c->storeId, "0192f5a0-1111-7000-8000-00000000beef") << "the device's own store";
  // An empty id does not give an empty storeId but the builder's own built-in store id.
  EXPECT_EQ(fallbackCatalog("")->storeId, "0192f5a0-0000-7000-8000-000000000001");
  EXPECT_EQ(fallback::cashPaymentMethodId, "0192f5a0-0000-7000-8000-0000000000c3");
  EXPECT_EQ(fallback::counterFiscalDeviceId, "0192f5a0-0000-7000-8000-0000000000d2");
}

TEST(FallbackCatalog, RoutesLinesToTheirStations) {
  auto c = fallbackCatalog("store-x");
  // Resolves a product's station in two steps: the product's kitchenRouteCode is looked up in
  // stationRoutes, and a product with no route code or an unmapped one goes to defaultStationId;
  // stationNames then turns the station id into its shown name, and at() throws when the id has no
  // name.
  auto station = [&](std::string_view name) -> std::string {
    const auto& p = byName(*c, name);
    auto route = p.kitchenRouteCode ? c->stationRoutes.find(*p.kitchenRouteCode) : c->stationRoutes.end();
    const auto& id = route != c->stationRoutes.end() ? route->second : *c->defaultStationId;
    return c->stationNames.at(id);
  };
  // The combo menu is expected at the default station, reached through the fallback branch of the
  // lambda above.
  const std::pair<const char*, const char*> cases[] = {
      {"Cheeseburger", "IZGARA"}, {"Mini Burger", "IZGARA"}, {"Patates", "FRİTÖZ"}, {"Kola", "BAR"},
      {"Sufle", "BAR"}, {"Big Menü", "EXPO"}};
  for (auto [product, expected] : cases) EXPECT_EQ(station(product), expected) << product;
  EXPECT_EQ(*c->defaultStationId, "0192f5a0-0000-7000-8000-0000000000a4");
  EXPECT_EQ(c->stationRoutes.at("GRILL"), "0192f5a0-0000-7000-8000-0000000000a1");
}

TEST(FallbackCatalog, PricesAndTaxesResolveForTheDevicesStore) {
  auto c = fallbackCatalog("store-x");
  // Resolution runs for the catalogue's own brand and store, with an empty store-group list, a
  // kiosk takeaway order and a fixed instant.
  PriceContext context{c->brandId, c->storeId, {}, Channel::KIOSK, ServiceType::TAKEAWAY, at("2026-10-23T12:00:00Z")};
  auto price = priceResolver(c->priceLayers, context);
  const std::pair<const char*, std::int64_t> products[] = {
      {"Big Menü", 25000}, {"Tavuk Menü", 23000}, {"Çocuk Menüsü", 18000}, {"Double Burger", 21000},
      {"Soğan Halkası", 5000}, {"Limonata", 5500}, {"Elmalı Turta", 6000}, {"Meyve Suyu", 3500}};
  // Amounts are in minor units of the catalogue's currency, so 25000 reads as 250.00.
  for (auto [name, minor] : products) EXPECT_EQ(price(ItemType::PRODUCT, byName(*c, name).id), minor) << name;
  EXPECT_EQ(price(ItemType::MODIFIER, option(*c, "Burgerinizi seçin", "Double Burger").id), 4000);
  EXPECT_EQ(price(ItemType::MODIFIER, option(*c, "Soslar", "Sarımsaklı").id), 700);
  // An option with no price in any layer resolves to std::nullopt rather than 0.
  EXPECT_EQ(price(ItemType::MODIFIER, option(*c, "Burgerinizi seçin", "Cheeseburger").id), std::nullopt)
      << "the default burger of a menu costs nothing extra";
  EXPECT_EQ(c->priceLayers.at(0).priceListId, "pl-brand");
  // Every product's tax category must give 1000 basis points (10%) for takeaway; asked with no
  // service type, the ALCOHOL category gives 2000 (20%).
  for (const auto& [key, p] : c->products)
    EXPECT_EQ(taxRateAt(c->taxRates, p.taxCategoryCode, context.at, ServiceType::TAKEAWAY), 1000) << p.name;
  EXPECT_EQ(taxRateAt(c->taxRates, "ALCOHOL", context.at, std::nullopt), 2000);
}

TEST(FallbackCatalog, LinkedOptionsSitOnlyInComboGroups) {
  auto c = fallbackCatalog("store-x");
  // Each referenced group is filed under the kind of product that uses it; a group shared by a
  // combo and a plain product lands in both sets.
  std::set<std::string> comboGroups, itemGroups;
  for (const auto& [key, p] : c->products)
    for (const auto& ref : p.modifierGroups) {
      ASSERT_NE(c->group(ref.groupId), nullptr) << p.name;
      (p.productType == ProductType::COMBO ? comboGroups : itemGroups).insert(ref.groupId);
    }
  for (const auto& [id, g] : c->modifierGroups) {
    bool combo = comboGroups.count(id) > 0;
    // A group used by no product is in neither set, so false is compared with false and the check
    // fails: every group must belong to exactly one kind.
    EXPECT_NE(combo, itemGroups.count(id) > 0) << g.name << " belongs to exactly one kind of product";
    for (const auto& o : g.options) {
      // Options of combo groups must link to a product and options of other groups must not, and
      // every link must name a product that exists.
      EXPECT_EQ(o.linkedProductId.has_value(), combo) << g.name << " / " << o.name;
      if (o.linkedProductId) {
        EXPECT_NE(c->product(*o.linkedProductId), nullptr) << o.name;
      }
    }
  }
  // The children's menu is its fixed burger and drink.
  const auto& kids = byName(*c, "Çocuk Menüsü");
  ASSERT_EQ(kids.modifierGroups.size(), 2u);
  // The order of the menu's groups is fixed: the burger group comes first and the drink group
  // second.
  EXPECT_EQ(*c->group(kids.modifierGroups[0].groupId)->options.at(0).linkedProductId, byName(*c, "Mini Burger").id);
  EXPECT_EQ(*c->group(kids.modifierGroups[1].groupId)->options.at(0).linkedProductId, byName(*c, "Meyve Suyu").id);
  // Ingredients are removable defaults.
  EXPECT_EQ(option(*c, "Malzemeler", "Turşu").removeName, "Turşusuz");
}

TEST(FallbackCatalog, MenuLookupsAndOrderability) {
  auto c = fallbackCatalog("store-x");
  // The category codes come back in display order, and the test pins both that order and that
  // every listed id resolves to a product.
  auto menu = visibleCategories(*c, Channel::KIOSK, at("2026-10-23T12:00:00Z"));
  std::vector<std::string> codes;
  for (const auto& category : menu) {
    codes.push_back(category.code);
    for (const auto& id : category.productIds) EXPECT_NE(c->product(id), nullptr);
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"MENUS", "BURGERS", "SIDES", "DRINKS", "DESSERTS"}));
  // Both lookups return pointers into the catalogue and are compared by address; the padded
  // lower-case text finding the product shows that the lookup trims spaces and ignores case.
  EXPECT_EQ(findByCode(*c, "8690000000029"), &byName(*c, "Meyve Suyu"));
  EXPECT_EQ(findByCode(*c, " cheeseburger "), &byName(*c, "Cheeseburger"));

  // The stand-alone kiosk's sold-out apple pie, and a menu whose fixed burger is gone.
  SimulatedTime time(at("2026-10-23T12:00:00Z"));
  std::vector<AvailabilityEntry> entries{
      {ItemType::PRODUCT, std::string(fallback::applePieId), AvailabilityStatus::SOLD_OUT, std::nullopt},
      {ItemType::PRODUCT, byName(*c, "Mini Burger").id, AvailabilityStatus::SOLD_OUT, std::nullopt}};
  auto available = availability(entries, time);
  EXPECT_EQ(byName(*c, "Elmalı Turta").id, fallback::applePieId);
  EXPECT_FALSE(isOrderable(*c, fallback::applePieId, available));
  // A combo becomes unorderable when a product linked from one of its fixed groups is sold out,
  // while the big menu does not depend on either sold-out item.
  EXPECT_FALSE(isOrderable(*c, byName(*c, "Çocuk Menüsü").id, available));
  EXPECT_TRUE(isOrderable(*c, fallback::bigMenuId, available));
}

// The flat orderability index answers exactly what the catalogue itself says, for a copy too.
TEST(FallbackCatalog, OrderabilityIndexAgreesWithTheCatalogue) {
  // copy must answer from the index it was copied with, and plain, whose index is reset, has to
  // work from the catalogue itself and serves as the reference.
  auto indexed = fallbackCatalog("store-x");
  Catalog copy = *indexed;
  Catalog plain = *indexed;
  plain.orderability = {};
  SimulatedTime time(at("2026-10-23T12:00:00Z"));
  // The cases are: no entries, one sold-out product, a hidden combo option together with sold-out
  // drinks, and two sold-out size options.
  std::vector<std::vector<AvailabilityEntry>> cases{
      {},
      {{ItemType::PRODUCT, byName(*indexed, "Kola").id, AvailabilityStatus::SOLD_OUT, std::nullopt}},
      {{ItemType::MODIFIER, option(*indexed, "İçecek", "Kola").id, AvailabilityStatus::HIDDEN, std::nullopt},
       {ItemType::PRODUCT, byName(*indexed, "Ayran").id, AvailabilityStatus::SOLD_OUT, std::nullopt},
       {ItemType::PRODUCT, byName(*indexed, "Limonata").id, AvailabilityStatus::SOLD_OUT, std::nullopt}},
      {{ItemType::MODIFIER, option(*indexed, "Boy", "Orta").id, AvailabilityStatus::SOLD_OUT, std::nullopt},
       {ItemType::MODIFIER, option(*indexed, "Boy", "Büyük").id, AvailabilityStatus::SOLD_OUT, std::nullopt}}};
  int notOrderable = 0;
  for (const auto& entries : cases) {
    auto available = availability(entries, time);
    for (const auto& [key, p] : indexed->products) {
      bool expected = isOrderable(plain, p.id, available);
      EXPECT_EQ(isOrderable(*indexed, p.id, available), expected) << p.name;
      EXPECT_EQ(isOrderable(copy, p.id, available), expected) << p.name;
      // Counted over all cases, so at least four refusals show the entries really block products
      // and the agreement is not all-true.
      notOrderable += !expected;
    }
    // An id that is not in the catalogue is never orderable, whatever the entries say.
    EXPECT_FALSE(isOrderable(*indexed, "no-such-product", available));
  }
  EXPECT_GE(notOrderable, 4) << "the cases must block something";
}
