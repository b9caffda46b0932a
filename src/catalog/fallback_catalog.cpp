/*
 * Builds the built-in catalogue with CatalogBuilder: sixteen products, eleven option groups, five
 * categories, three campaigns and four upsell lists, all priced on one brand-wide layer. Every
 * identifier comes from a small number under one prefix, so the enums below fix each item's
 * identifier on every device. The layer is filled while products and groups are added and is moved
 * into the catalogue only afterwards. Campaigns and upsells need only identifiers, and
 * indexCatalog runs last.
 */
#include "catalog/fallback_catalog.h"

#include "base/instant.h"
#include "catalog/catalog_builder.h"

#include <boost/json.hpp>

namespace kuvel::fallback {
namespace json = boost::json;
namespace {

constexpr std::string_view idPrefix = "0192f5a0-0000-7000-8000-";

// Product numbers; identifiers are the builder's id(number).
enum : int {
  // The numbers count up from 101 in this order, and the header's fixed product identifiers depend
  // on it: ElmaliTurta is 113 and Sufle 114, matching applePieId and souffleId. Inserting or
  // reordering a name shifts every number after it.
  BigMenu = 101, TavukMenu, CocukMenu, Cheeseburger, DoubleBurger, TavukBurger, Patates, SoganHalkasi, Kola, Ayran,
  Limonata, Sundae, ElmaliTurta, Sufle, MiniBurger, MeyveSuyu
};
// Groups.
enum : int {
  // Groups take 201 to 211 and options take 301 to 325 as literals. The ranges must not overlap,
  // because id() gives the same identifier to the same number whatever it names.
  Malzemeler = 201, Ekstralar, Soslar, PatatesBoy, IcecekBoy, MenuBurger, MenuYan, MenuIcecek, TavukMenuBurger,
  CocukBurger, CocukIcecek
};
// Categories and campaigns.
enum : int { MenusCategory = 401, BurgersCategory, SidesCategory, DrinksCategory, DessertsCategory };
enum : int { HappyHour = 501, MenuDessert, Spend400Souffle };

// b is only read here, through id() and target(), so this can run after the price layer has been
// moved.
json::array campaigns(const CatalogBuilder& b) {
  json::array weekdays;
  // Five schedule entries, dayOfWeek 1 to 5, each from 15:00 to 17:00; they are moved into the
  // first campaign.
  for (int day = 1; day <= 5; ++day) weekdays.push_back(json::object{{"dayOfWeek", day}, {"startsAt", "15:00"}, {"endsAt", "17:00"}});
  // percentBp 2000 is the 20% the first campaign's name states. b.target({DrinksCategory}) yields
  // {"categoryIds": [id(404)]} with no productIds key, since that list is empty. The third target
  // passes no categories, so it holds only productIds with Sufle's identifier.
  return json::array{
      json::object{{"id", b.id(HappyHour)}, {"code", "HAPPY_HOUR"}, {"name", "Happy Hour: içeceklerde %20"}, {"priority", 30},
                   {"stackable", false}, {"validFrom", "2020-01-01T00:00:00Z"}, {"schedules", std::move(weekdays)},
                   {"rule", json::object{{"type", "PERCENT_OFF"}, {"target", b.target({DrinksCategory})}, {"percentBp", 2000}}}},
      json::object{{"id", b.id(MenuDessert)}, {"code", "MENU_DESSERT"}, {"name", "Menüye tatlı %50"}, {"priority", 20},
                   {"stackable", false}, {"validFrom", "2020-01-01T00:00:00Z"}, {"maxApplications", 3},
                   {"rule", json::object{{"type", "BUY_X_GET_Y"},
                                         {"buy", json::object{{"target", b.target({MenusCategory})}, {"quantity", 1}}},
                                         {"reward", json::object{{"target", b.target({DessertsCategory})}, {"quantity", 1},
                                                                 {"percentBp", 5000}}}}}},
      json::object{{"id", b.id(Spend400Souffle)}, {"code", "SPEND_400_SOUFFLE"}, {"name", "400 TL'ye Sufle hediye"},
                   {"priority", 10}, {"stackable", false}, {"validFrom", "2020-01-01T00:00:00Z"},
                   {"rule", json::object{{"type", "SPEND_GET_REWARD"}, {"thresholdMinor", 40000},
                                         {"reward", json::object{{"target", b.target({}, {Sufle})}, {"quantity", 1},
                                                                 {"priceMinor", 0}}}}}}};
}

} // namespace
} // namespace kuvel::fallback

namespace kuvel {
using namespace fallback;

std::shared_ptr<const Catalog> fallbackCatalog(std::string ownStoreId) {
  auto catalog = std::make_shared<Catalog>();
  Catalog& c = *catalog;
  const TimePoint since = *parseInstant("2020-01-01T00:00:00Z");
  c.version = 0; // below every version a hub publishes, so a slip made on it is never read with another
  c.brandId = brandId;
  // An empty store id selects the fixed storeId from the header.
  c.storeId = ownStoreId.empty() ? std::string(storeId) : std::move(ownStoreId);
  c.currencyCode = "TRY";
  c.locale = "tr-TR";
  c.timeZone = "Europe/Istanbul";
  c.publishedAt = "2026-10-23T00:00:00Z";
  c.taxRates = {{"FOOD_SERVICE", 1000, since, std::nullopt, std::nullopt}, {"ALCOHOL", 2000, since, std::nullopt, std::nullopt}};
  // Route codes that products carry map to stations. DRINK and DESSERT share the bar, and the expo
  // station has no route but is the default.
  c.stationRoutes = {{"GRILL", std::string(grillStationId)}, {"FRY", std::string(fryStationId)},
                     {"DRINK", std::string(barStationId)}, {"DESSERT", std::string(barStationId)}};
  c.stationNames = {{std::string(grillStationId), "IZGARA"}, {std::string(fryStationId), "FRİTÖZ"},
                    {std::string(barStationId), "BAR"}, {std::string(expoStationId), "EXPO"}};
  c.defaultStationId = std::string(expoStationId);

  PriceLayer layer;
  layer.priceListId = priceListId;
  layer.scopeType = PriceScope::BRAND;
  layer.scopeId = brandId;
  layer.validFrom = since;
  // b keeps references to c and layer, so layer must stay here until every product and group is
  // added.
  CatalogBuilder b(c, layer, std::string(idPrefix));

  const std::string grill = "GRILL", fry = "FRY", drink = "DRINK", dessert = "DESSERT";
  b.product(BigMenu, "BIGMENU", "Big Menü", 25000, std::nullopt, {MenuBurger, MenuYan, MenuIcecek}, ProductType::COMBO);
  b.product(TavukMenu, "TAVUKMENU", "Tavuk Menü", 23000, std::nullopt, {TavukMenuBurger, MenuYan, MenuIcecek},
            ProductType::COMBO);
  b.product(CocukMenu, "COCUKMENU", "Çocuk Menüsü", 18000, std::nullopt, {CocukBurger, CocukIcecek}, ProductType::COMBO);
  b.product(Cheeseburger, "CHEESEBURGER", "Cheeseburger", 17000, grill, {Malzemeler, Ekstralar});
  b.product(DoubleBurger, "DOUBLEBURGER", "Double Burger", 21000, grill, {Malzemeler, Ekstralar});
  b.product(TavukBurger, "TAVUKBURGER", "Tavuk Burger", 15000, grill, {Soslar});
  b.product(Patates, "PATATES", "Patates", 6000, fry, {PatatesBoy});
  b.product(SoganHalkasi, "SOGANHALKASI", "Soğan Halkası", 5000, fry);
  b.product(Kola, "KOLA", "Kola", 4000, drink, {IcecekBoy});
  // product() returns the stored product, so fields it does not take, such as barcodes, are set on
  // the result.
  b.product(Ayran, "AYRAN", "Ayran", 3000, drink).barcodes = {"8690000000012"};
  b.product(Limonata, "LIMONATA", "Limonata", 5500, drink);
  b.product(Sundae, "SUNDAE", "Sundae", 7500, dessert);
  b.product(ElmaliTurta, "ELMALITURTA", "Elmalı Turta", 6000, dessert);
  b.product(Sufle, "SUFLE", "Sufle", 9000, dessert);
  b.product(MiniBurger, "MINIBURGER", "Mini Burger", 9000, grill);
  b.product(MeyveSuyu, "MEYVESUYU", "Meyve Suyu", 3500, drink).barcodes = {"8690000000029"};

  // The numbers after the name are minSelect, maxSelect, freeSelectCount and maxQuantityPerOption.
  // All four options here are defaults with no price, each with its name for removal.
  b.group(Malzemeler, "MALZEMELER", "Malzemeler", 0, 4, 0, 1,
          {{301, "SOGAN", "Soğan", 0, true, "Soğansız"}, {302, "TURSU", "Turşu", 0, true, "Turşusuz"},
           {303, "DOMATES", "Domates", 0, true, "Domatessiz"}, {304, "MARUL", "Marul", 0, true, "Marulsuz"}});
  b.group(Ekstralar, "EKSTRALAR", "Ekstralar", 0, 3, 0, 3,
          {{305, "EKSTRA_CHEDDAR", "Ekstra Cheddar", 1500}, {306, "EKSTRA_KOFTE", "Ekstra Köfte", 4500}});
  b.group(Soslar, "SOSLAR", "Soslar", 0, 4, 2, 2,
          {{307, "RANCH", "Ranch", 500}, {308, "BARBEKU", "Barbekü", 500}, {309, "SARIMSAKLI", "Sarımsaklı", 700}});
  b.group(PatatesBoy, "PATATES_BOY", "Boy", 1, 1, 0, 1, {{310, "ORTA", "Orta", 0, true}, {311, "BUYUK", "Büyük", 1500}});
  b.group(IcecekBoy, "ICECEK_BOY", "Boy", 1, 1, 0, 1,
          {{312, "KUCUK", "Küçük", 0, true}, {313, "ORTA", "Orta", 1000}, {314, "BUYUK", "Büyük", 2000}});
  // Combo groups link each option to a product by its number. Only the DoubleBurger option carries
  // a price, 4000 minor units.
  b.group(MenuBurger, "MENU_BURGER", "Burgerinizi seçin", 1, 1, 0, 1,
          {{315, "CHEESEBURGER", "Cheeseburger", 0, true, std::nullopt, Cheeseburger},
           {316, "DOUBLEBURGER", "Double Burger", 4000, false, std::nullopt, DoubleBurger},
           {317, "TAVUKBURGER", "Tavuk Burger", 0, false, std::nullopt, TavukBurger}});
  b.group(MenuYan, "MENU_YAN", "Yan ürün", 1, 1, 0, 1,
          {{318, "PATATES", "Patates", 0, true, std::nullopt, Patates},
           {319, "SOGANHALKASI", "Soğan Halkası", 2000, false, std::nullopt, SoganHalkasi}});
  b.group(MenuIcecek, "MENU_ICECEK", "İçecek", 1, 1, 0, 1,
          {{320, "KOLA", "Kola", 0, true, std::nullopt, Kola}, {321, "AYRAN", "Ayran", 0, false, std::nullopt, Ayran},
           {322, "LIMONATA", "Limonata", 1000, false, std::nullopt, Limonata}});
  b.group(TavukMenuBurger, "TAVUK_MENU_BURGER", "Burger", 1, 1, 0, 1,
          {{323, "TAVUKBURGER", "Tavuk Burger", 0, true, std::nullopt, TavukBurger}});
  // MiniBurger and MeyveSuyu are in no category; they are reached only through these single-option
  // groups.
  b.group(CocukBurger, "COCUK_BURGER", "Burger", 1, 1, 0, 1,
          {{324, "MINIBURGER", "Mini Burger", 0, true, std::nullopt, MiniBurger}});
  b.group(CocukIcecek, "COCUK_ICECEK", "İçecek", 1, 1, 0, 1,
          {{325, "MEYVESUYU", "Meyve Suyu", 0, true, std::nullopt, MeyveSuyu}});

  b.category(MenusCategory, "MENUS", "Menüler", {BigMenu, TavukMenu, CocukMenu});
  b.category(BurgersCategory, "BURGERS", "Burgerler", {Cheeseburger, DoubleBurger, TavukBurger});
  b.category(SidesCategory, "SIDES", "Yan Ürünler", {Patates, SoganHalkasi});
  b.category(DrinksCategory, "DRINKS", "İçecekler", {Kola, Ayran, Limonata});
  b.category(DessertsCategory, "DESSERTS", "Tatlılar", {Sundae, ElmaliTurta, Sufle});
  // This happens only after the last product and group, because b writes prices through its
  // reference to layer. A product added after this line would be priced on the moved-from object.
  c.priceLayers.push_back(std::move(layer));

  c.campaigns = campaigns(b);
  // Each call appends to the list under the source product, so a second call for the same product
  // extends it.
  b.upsell(BigMenu, {Sundae, ElmaliTurta, SoganHalkasi});
  b.upsell(TavukMenu, {Sundae, Sufle});
  b.upsell(Cheeseburger, {Patates, Kola});
  b.upsell(DoubleBurger, {Patates, Kola});

  // Runs last so it sees every product, group, category, campaign and upsell.
  indexCatalog(c);
  return catalog;
}

} // namespace kuvel
