/*
 * Checks the catalogue writer. catalogJson builds the package's JSON object, writeCatalog its
 * text, which readCatalog reads back, and catalogForScreens a display copy with the staff pin
 * setting removed. A small hand-built catalogue covers each kind of member, and the fallback
 * catalogue goes through the same round trip.
 */
#include "catalog/catalog_write.h"
#include "catalog/fallback_catalog.h"
#include "support/instant_at.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

using test::at;

// Builds a minimal product whose code comes from its id and whose short name equals its name.
Product item(std::string id, std::string name) {
  Product p;
  p.id = id;
  p.code = "CODE_" + id;
  p.name = name;
  p.shortName = name;
  p.taxCategoryCode = "FOOD_SERVICE";
  return p;
}

// Two products listed out of key order, a dated delivery price list, a menu and a scale format.
Catalog small(bool reversedInsertion) {
  Catalog c;
  c.version = 7;
  c.brandId = "brand";
  c.storeId = "store";
  c.currencyCode = "TRY";
  c.locale = "tr-TR";
  c.publishedAt = "2026-10-23T00:00:00Z";
  // p-b is added before p-a, so catalogue order and key order differ, and the output shows which
  // order the writer keeps.
  c.products.emplace_back("p-b", item("p-b", "Çay"));
  c.products.emplace_back("p-a", item("p-a", "Simit"));
  c.products[1].second.kitchenRouteCode = "MUTFAK";
  // scalePlu is kept as the JSON value given, here text with leading zeros, so it has to be
  // written back as text.
  c.products[1].second.scalePlu = json::value("00123");
  c.products[1].second.soldBy = SoldBy::WEIGHT;

  PriceLayer layer;
  layer.priceListId = "pl-delivery";
  layer.scopeId = "brand";
  layer.channel = Channel::DELIVERY_PLATFORM;
  layer.validFrom = at("2020-01-01T00:00:00Z");
  // validTo is given at +03:00 and is written in UTC three hours earlier, which is midnight.
  layer.validTo = at("2030-01-01T03:00:00+03:00");
  layer.changes["PRODUCT:p-a"] = {{at("2026-11-01T00:00:00Z"), 3000}};
  std::vector<std::pair<std::string, std::int64_t>> items{{"PRODUCT:p-a", 2500}, {"PRODUCT:p-b", 2000}, {"MODIFIER:m-1", 500}};
  // Reversing fills the price map in the opposite order, so two equal catalogues differ only in
  // hash-map insertion order.
  if (reversedInsertion) std::reverse(items.begin(), items.end());
  for (auto& [key, price] : items) layer.items.emplace(key, price);
  c.priceLayers.push_back(layer);

  c.taxRates = {{"FOOD_SERVICE", 1000, at("2020-01-01T00:00:00Z"), std::nullopt, ServiceType::DINE_IN}};
  c.menus = std::vector<Menu>{{"menu-1", "Kahvaltı", {Channel::KIOSK, Channel::POS}, {{6, "08:00", "12:00"}},
                               {{"cat-1", "KAHVALTI", "Kahvaltı", {"p-a", "p-b"}}}}};
  c.scaleFlags = std::vector<ScaleFormat>{{"27", ScaleKind::WEIGHT, 5, 5, 3}};
  c.settings["kiosk.success_seconds"] = 7;
  c.campaigns.push_back(json::object{{"id", "c-1"}, {"rule", json::object{{"type", "PERCENT_OFF"}, {"percentBp", 2000}}}});
  // indexCatalog builds the lookup indexes that the written package must leave out.
  indexCatalog(c);
  return c;
}

} // namespace

// Absent optionals are left out rather than written as null, and enums are written by name.
// Instants are written in UTC with milliseconds. Products keep catalogue order, while price items
// are sorted by key.
TEST(CatalogWrite, WritesTheWireFormsOfEachKindOfMember) {
  const auto written = catalogJson(small(false));
  const auto& products = written.at("products").as_object();
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products.begin()->key(), "p-b") << "products stay in catalogue order";
  const auto& cay = products.at("p-b").as_object();
  EXPECT_EQ(cay.at("productType"), "ITEM");
  EXPECT_FALSE(cay.contains("kitchenRouteCode")) << "an absent route is left out, not null";
  EXPECT_FALSE(cay.contains("soldBy"));
  EXPECT_EQ(cay.at("modifierGroups"), json::array{});
  const auto& simit = products.at("p-a").as_object();
  EXPECT_EQ(simit.at("kitchenRouteCode"), "MUTFAK");
  EXPECT_EQ(simit.at("scalePlu"), "00123");
  EXPECT_EQ(simit.at("soldBy"), "WEIGHT");

  const auto& layer = written.at("priceLayers").at(0).as_object();
  EXPECT_EQ(layer.at("scopeType"), "BRAND");
  EXPECT_EQ(layer.at("channel"), "DELIVERY_PLATFORM");
  EXPECT_FALSE(layer.contains("serviceType"));
  EXPECT_EQ(layer.at("validFrom"), "2020-01-01T00:00:00.000Z");
  EXPECT_EQ(layer.at("validTo"), "2030-01-01T00:00:00.000Z");
  EXPECT_EQ(layer.at("changes"), json::parse(R"({"PRODUCT:p-a":[{"from":"2026-11-01T00:00:00.000Z","priceMinor":3000}]})"));
  std::vector<std::string> keys;
  for (const auto& entry : layer.at("items").as_object()) keys.emplace_back(entry.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"MODIFIER:m-1", "PRODUCT:p-a", "PRODUCT:p-b"})) << "hash maps in key order";

  EXPECT_EQ(written.at("taxRates").at(0).at("serviceType"), "DINE_IN");
  EXPECT_EQ(written.at("menus").at(0).at("channels"), json::parse(R"(["KIOSK","POS"])"));
  EXPECT_EQ(written.at("scaleFlags"), json::parse(R"([{"flag":"27","kind":"WEIGHT","pluLength":5,"valueLength":5,"decimals":3}])"));
  EXPECT_EQ(written.at("settings"), json::parse(R"({"kiosk.success_seconds":7})"));
  EXPECT_EQ(written.at("campaigns").at(0).at("rule").at("percentBp"), 2000);
  EXPECT_FALSE(written.as_object().contains("defaultStationId"));
  EXPECT_FALSE(written.as_object().contains("productIndex")) << "lookup indexes are not part of the package";
}

// Because hash-map contents are written sorted, the text does not depend on insertion order.
TEST(CatalogWrite, EqualCataloguesGiveEqualTextWhateverTheirHashOrder) {
  EXPECT_EQ(writeCatalog(small(false)), writeCatalog(small(true)));
}

// Written, read back and written again gives the same text; the read-back catalogue also carries
// what the original had, so a member the writer dropped would show.
TEST(CatalogWrite, ReadsBackToTheSameCatalogue) {
  auto smallOne = std::make_shared<const Catalog>(small(false));
  for (const auto& original : {fallbackCatalog("store-x"), smallOne}) {
    const std::string text = writeCatalog(*original);
    auto back = readCatalog(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(writeCatalog(*back), text);

    EXPECT_EQ(back->storeId, original->storeId);
    EXPECT_EQ(back->publishedAt, original->publishedAt);
    ASSERT_EQ(back->products.size(), original->products.size());
    // Products are compared by position, which also checks that reading keeps the written order.
    for (std::size_t i = 0; i < back->products.size(); ++i) {
      const auto& [key, p] = back->products[i];
      EXPECT_EQ(key, original->products[i].first);
      EXPECT_EQ(p.name, original->products[i].second.name);
      EXPECT_EQ(p.kitchenRouteCode, original->products[i].second.kitchenRouteCode);
      EXPECT_EQ(p.modifierGroups.size(), original->products[i].second.modifierGroups.size());
      EXPECT_EQ(p.barcodes, original->products[i].second.barcodes);
    }
    EXPECT_EQ(back->modifierGroups.size(), original->modifierGroups.size());
    ASSERT_EQ(back->priceLayers.size(), original->priceLayers.size());
    EXPECT_EQ(back->priceLayers[0].items, original->priceLayers[0].items);
    EXPECT_EQ(back->priceLayers[0].validFrom, original->priceLayers[0].validFrom);
    EXPECT_EQ(back->priceLayers[0].validTo, original->priceLayers[0].validTo);
    EXPECT_EQ(back->taxRates.size(), original->taxRates.size());
    EXPECT_EQ(back->stationRoutes, original->stationRoutes);
    EXPECT_EQ(back->categories.size(), original->categories.size());
    EXPECT_EQ(back->menus.has_value(), original->menus.has_value());
    EXPECT_EQ(back->campaigns, original->campaigns);
    EXPECT_EQ(back->upsells, original->upsells);
    EXPECT_EQ(back->settings, original->settings);
    EXPECT_EQ(back->scaleFlags.has_value(), original->scaleFlags.has_value());
  }
}

// catalogForScreens drops the staff pin setting and keeps the other settings, while catalogJson
// still includes the pin.
TEST(CatalogWrite, ScreensGetTheCatalogueWithoutItsSecretSettings) {
  auto catalog = *fallbackCatalog("store-1");
  catalog.settings["kiosk.staff_pin"] = "4826";
  catalog.settings["kiosk.success_seconds"] = 7;
  const auto shown = catalogForScreens(catalog).as_object();
  EXPECT_FALSE(shown.at("settings").as_object().contains("kiosk.staff_pin"));
  EXPECT_EQ(shown.at("settings").at("kiosk.success_seconds"), 7) << "the rest stays";
  // Searching the whole serialized copy would catch the pin value showing up under any other
  // member.
  EXPECT_EQ(json::serialize(shown).find("4826"), std::string::npos);
  EXPECT_EQ(catalogJson(catalog).at("settings").at("kiosk.staff_pin"), "4826") << "the package itself keeps it";
}
