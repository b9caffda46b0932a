#include "catalog/fallback_catalog.h"

#include "base/instant.h"

#include <boost/json.hpp>

namespace kuvel::fallback {
namespace json = boost::json;
namespace {

std::string id(int n) {
  std::string text = "0192f5a0-0000-7000-8000-000000000000";
  std::string digits = std::to_string(n);
  text.replace(text.size() - digits.size(), digits.size(), digits);
  return text;
}

std::string productKey(std::string_view productId) { return "PRODUCT:" + std::string(productId); }
std::string modifierKey(std::string_view optionId) { return "MODIFIER:" + std::string(optionId); }

struct Builder {
  Catalog& c;
  PriceLayer& prices;

  Product& product(int n, std::string code, std::string name, std::int64_t priceMinor, std::optional<std::string> route,
                   std::vector<int> groups = {}, ProductType type = ProductType::ITEM) {
    Product p;
    p.id = id(n);
    p.code = std::move(code);
    p.productType = type;
    p.name = name;
    p.shortName = std::move(name);
    p.taxCategoryCode = "FOOD_SERVICE";
    p.kitchenRouteCode = std::move(route);
    for (int g : groups) p.modifierGroups.push_back({id(g), std::nullopt, std::nullopt});
    prices.items.emplace(productKey(p.id), priceMinor);
    c.products.emplace_back(p.id, std::move(p));
    return c.products.back().second;
  }

  struct OptionSpec {
    int n;
    std::string code;
    std::string name;
    std::int64_t priceMinor = 0; // 0: no price of its own
    bool isDefault = false;
    std::optional<std::string> removeName = std::nullopt;
    int linkedProduct = 0; // the product the option stands for, in combo groups
  };

  void group(int n, std::string code, std::string name, int minSelect, int maxSelect, int freeSelectCount,
             int maxQuantityPerOption, std::vector<OptionSpec> options) {
    ModifierGroup g;
    g.id = id(n);
    g.code = std::move(code);
    g.name = std::move(name);
    g.minSelect = minSelect;
    g.maxSelect = maxSelect;
    g.freeSelectCount = freeSelectCount;
    g.maxQuantityPerOption = maxQuantityPerOption;
    int sortOrder = 0;
    for (auto& spec : options) {
      ModifierOption o;
      o.id = id(spec.n);
      o.code = std::move(spec.code);
      o.name = spec.name;
      o.shortName = std::move(spec.name);
      o.isDefault = spec.isDefault;
      o.sortOrder = ++sortOrder;
      o.removeName = std::move(spec.removeName);
      if (spec.linkedProduct) o.linkedProductId = id(spec.linkedProduct);
      if (spec.priceMinor) prices.items.emplace(modifierKey(o.id), spec.priceMinor);
      g.options.push_back(std::move(o));
    }
    auto key = g.id;
    c.modifierGroups.emplace(std::move(key), std::move(g));
  }

  void category(int n, std::string code, std::string name, std::vector<int> products) {
    Category cat{id(n), std::move(code), std::move(name), {}};
    for (int p : products) cat.productIds.push_back(id(p));
    c.categories.push_back(std::move(cat));
  }
};

// Product numbers; identifiers are id(number).
enum : int {
  BigMenu = 101, TavukMenu, CocukMenu, Cheeseburger, DoubleBurger, TavukBurger, Patates, SoganHalkasi, Kola, Ayran,
  Limonata, Sundae, ElmaliTurta, Sufle, MiniBurger, MeyveSuyu
};
// Groups.
enum : int {
  Malzemeler = 201, Ekstralar, Soslar, PatatesBoy, IcecekBoy, MenuBurger, MenuYan, MenuIcecek, TavukMenuBurger,
  CocukBurger, CocukIcecek
};
// Categories and campaigns.
enum : int { MenusCategory = 401, BurgersCategory, SidesCategory, DrinksCategory, DessertsCategory };
enum : int { HappyHour = 501, MenuDessert, Spend400Souffle };

json::object target(std::initializer_list<int> categories, std::initializer_list<int> products = {}) {
  json::object t;
  if (categories.size()) {
    json::array ids;
    for (int n : categories) ids.emplace_back(id(n));
    t["categoryIds"] = std::move(ids);
  }
  if (products.size()) {
    json::array ids;
    for (int n : products) ids.emplace_back(id(n));
    t["productIds"] = std::move(ids);
  }
  return t;
}

json::array campaigns() {
  json::array weekdays;
  for (int day = 1; day <= 5; ++day) weekdays.push_back(json::object{{"dayOfWeek", day}, {"startsAt", "15:00"}, {"endsAt", "17:00"}});
  return json::array{
      json::object{{"id", id(HappyHour)}, {"code", "HAPPY_HOUR"}, {"name", "Happy Hour: içeceklerde %20"}, {"priority", 30},
                   {"stackable", false}, {"validFrom", "2020-01-01T00:00:00Z"}, {"schedules", std::move(weekdays)},
                   {"rule", json::object{{"type", "PERCENT_OFF"}, {"target", target({DrinksCategory})}, {"percentBp", 2000}}}},
      json::object{{"id", id(MenuDessert)}, {"code", "MENU_DESSERT"}, {"name", "Menüye tatlı %50"}, {"priority", 20},
                   {"stackable", false}, {"validFrom", "2020-01-01T00:00:00Z"}, {"maxApplications", 3},
                   {"rule", json::object{{"type", "BUY_X_GET_Y"},
                                         {"buy", json::object{{"target", target({MenusCategory})}, {"quantity", 1}}},
                                         {"reward", json::object{{"target", target({DessertsCategory})}, {"quantity", 1},
                                                                 {"percentBp", 5000}}}}}},
      json::object{{"id", id(Spend400Souffle)}, {"code", "SPEND_400_SOUFFLE"}, {"name", "400 TL'ye Sufle hediye"},
                   {"priority", 10}, {"stackable", false}, {"validFrom", "2020-01-01T00:00:00Z"},
                   {"rule", json::object{{"type", "SPEND_GET_REWARD"}, {"thresholdMinor", 40000},
                                         {"reward", json::object{{"target", target({}, {Sufle})}, {"quantity", 1},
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
  c.version = 1;
  c.brandId = brandId;
  c.storeId = ownStoreId.empty() ? std::string(storeId) : std::move(ownStoreId);
  c.currencyCode = "TRY";
  c.locale = "tr-TR";
  c.timeZone = "Europe/Istanbul";
  c.publishedAt = "2026-10-23T00:00:00Z";
  c.taxRates = {{"FOOD_SERVICE", 1000, since, std::nullopt, std::nullopt}, {"ALCOHOL", 2000, since, std::nullopt, std::nullopt}};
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
  Builder b{c, layer};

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
  b.product(Ayran, "AYRAN", "Ayran", 3000, drink).barcodes = {"8690000000012"};
  b.product(Limonata, "LIMONATA", "Limonata", 5500, drink);
  b.product(Sundae, "SUNDAE", "Sundae", 7500, dessert);
  b.product(ElmaliTurta, "ELMALITURTA", "Elmalı Turta", 6000, dessert);
  b.product(Sufle, "SUFLE", "Sufle", 9000, dessert);
  b.product(MiniBurger, "MINIBURGER", "Mini Burger", 9000, grill);
  b.product(MeyveSuyu, "MEYVESUYU", "Meyve Suyu", 3500, drink).barcodes = {"8690000000029"};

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
  b.group(CocukBurger, "COCUK_BURGER", "Burger", 1, 1, 0, 1,
          {{324, "MINIBURGER", "Mini Burger", 0, true, std::nullopt, MiniBurger}});
  b.group(CocukIcecek, "COCUK_ICECEK", "İçecek", 1, 1, 0, 1,
          {{325, "MEYVESUYU", "Meyve Suyu", 0, true, std::nullopt, MeyveSuyu}});

  b.category(MenusCategory, "MENUS", "Menüler", {BigMenu, TavukMenu, CocukMenu});
  b.category(BurgersCategory, "BURGERS", "Burgerler", {Cheeseburger, DoubleBurger, TavukBurger});
  b.category(SidesCategory, "SIDES", "Yan Ürünler", {Patates, SoganHalkasi});
  b.category(DrinksCategory, "DRINKS", "İçecekler", {Kola, Ayran, Limonata});
  b.category(DessertsCategory, "DESSERTS", "Tatlılar", {Sundae, ElmaliTurta, Sufle});
  c.priceLayers.push_back(std::move(layer));

  c.campaigns = campaigns();
  auto upsell = [&](int from, std::initializer_list<int> to) {
    auto& list = c.upsells[id(from)];
    for (int n : to) list.push_back(id(n));
  };
  upsell(BigMenu, {Sundae, ElmaliTurta, SoganHalkasi});
  upsell(TavukMenu, {Sundae, Sufle});
  upsell(Cheeseburger, {Patates, Kola});
  upsell(DoubleBurger, {Patates, Kola});

  indexCatalog(c);
  return catalog;
}

} // namespace kuvel
