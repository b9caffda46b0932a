/*
 * Builds one fixed catalogue package as JSON text: 20,000 products that each point at three
 * modifier groups, 5,000 groups of ten options, five price layers with dated changes on two of
 * them, a category of every product and a kiosk menu of 40 categories. The id helpers are exported
 * so the benches can name the same products, options and barcodes that the body contains. One
 * generator seeded with 7 feeds every random price. The layers are built inside one braced list,
 * whose elements are evaluated left to right, so every call returns the same text.
 */
#include "big_catalog.h"

#include <boost/json.hpp>

#include <cstdio>
#include <random>

namespace json = boost::json;

namespace kuvel::bench {
namespace {

// The first day of the q-th quarter from January 2025, in Istanbul.
std::string quarterStart(int q) {
  // The longest result, such as "2026-10-01T00:00:00+03:00", is 25 characters, so 32 bytes always
  // fit. For q = 7 the year is 2025 + 7/4 = 2026 and the month is 1 + 3·3 = 10.
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-01T00:00:00+03:00", 2025 + q / 4, 1 + (q % 4) * 3);
  return text;
}

} // namespace

// The literal is wider than int, so the sum keeps twelve digits: i = 5 ends the id in
// "100000000005".
std::string productId(int i) { return "0192f5a0-0000-7000-8000-" + std::to_string(100000000000 + i); }
std::string optionId(int g, int o) { return "o-" + std::to_string(g) + "-" + std::to_string(o); }
// Adding 100,000,000 pads the number to nine digits, so i = 42 gives "869100000042".
std::string barcodeOf(int i) { return "869" + std::to_string(100000000 + i); }

std::string bigCatalogBody() {
  std::mt19937 random(7);
  json::object products;
  for (int i = 0; i < productCount; ++i) {
    json::array refs;
    for (int k = 0; k < 3; ++k) {
      // Product i points at groups 3i, 3i+1 and 3i+2, modulo 5,000. The 60,000 references cover
      // every residue twelve times, so each group is shared by twelve products.
      int g = (i * 3 + k) % groupCount;
      json::object ref{{"groupId", "g-" + std::to_string(g)}};
      if (k == 0) ref["minSelectOverride"] = 1;
      refs.push_back(std::move(ref));
    }
    products[productId(i)] = json::object{
        {"id", productId(i)}, {"code", "P" + std::to_string(i)}, {"productType", "ITEM"},
        {"name", "Ürün " + std::to_string(i)}, {"shortName", "Ürün"}, {"taxCategoryCode", "FOOD_SERVICE"},
        {"kitchenRouteCode", "GRILL"}, {"modifierGroups", std::move(refs)},
        {"barcodes", json::array{barcodeOf(i)}}, {"description", "Lezzetli bir ürün, taze malzemelerle."}};
  }
  json::object groups;
  for (int g = 0; g < groupCount; ++g) {
    json::array options;
    for (int o = 0; o < optionsPerGroup; ++o)
      options.push_back(json::object{{"id", optionId(g, o)}, {"code", "O" + std::to_string(o)}, {"name", "Seçenek"},
                                     {"shortName", "Seç"}, {"isDefault", o == 0}, {"sortOrder", o}});
    groups["g-" + std::to_string(g)] = json::object{{"id", "g-" + std::to_string(g)}, {"code", "G"}, {"name", "Grup"},
                                                    {"minSelect", 0}, {"maxSelect", 3}, {"freeSelectCount", 0},
                                                    {"maxQuantityPerOption", 1}, {"options", std::move(options)}};
  }
  auto layer = [&](const char* id, const char* scope, const char* scopeId, const char* channel, bool withChanges,
                   int every) {
    json::object items, changes;
    // `every` thins the layer: with 3 it prices products 0, 3, 6, … (6,667 of them), and the same
    // stride picks which groups get option prices below.
    for (int i = 0; i < productCount; i += every) {
      std::string key = "PRODUCT:" + productId(i);
      // Each call advances the shared generator, so a price depends on how many draws the earlier
      // layers made. The result lies between 10,000 and 29,999.
      items[key] = 10000 + static_cast<int>(random() % 20000);
      if (withChanges) {
        json::array dated; // quarterly over two years
        // Every product gets the same eight quarterly prices, from 10,000 up to 13,500 in steps of
        // 500.
        for (int q = 0; q < 8; ++q)
          dated.push_back(json::object{{"from", quarterStart(q)},
                                       {"priceMinor", 10000 + q * 500}});
        changes[key] = std::move(dated);
      }
    }
    for (int g = 0; g < groupCount; g += every)
      for (int o = 0; o < optionsPerGroup; ++o) items["MODIFIER:" + optionId(g, o)] = 500 + o * 100;
    json::object l{{"priceListId", id}, {"scopeType", scope}, {"scopeId", scopeId}, {"validFrom", "2020-01-01T00:00:00Z"},
                   {"items", std::move(items)}};
    if (channel) l["channel"] = channel;
    if (withChanges) l["changes"] = std::move(changes);
    return l;
  };
  json::array layers{layer("pl-brand", "BRAND", "brand-1", nullptr, true, 1),
                     layer("pl-brand-kiosk", "BRAND", "brand-1", "KIOSK", false, 3),
                     layer("pl-group", "STORE_GROUP", "group-1", nullptr, false, 2),
                     layer("pl-store", "STORE", "store-1", nullptr, true, 5),
                     layer("pl-store-takeaway", "STORE", "store-1", nullptr, false, 7)};
  // The lambda takes no service type, so the last layer, pl-store-takeaway, gets its TAKEAWAY
  // marker here.
  layers[4].as_object()["serviceType"] = "TAKEAWAY";

  json::array productIds;
  for (int i = 0; i < productCount; ++i) productIds.push_back(json::string(productId(i)));
  json::array kioskCategories;
  for (int c = 0; c < 40; ++c) {
    json::array ids;
    // Category c lists products c, c+40, c+80, …, so the 40 categories split the products into
    // groups of 500 with no overlap.
    for (int i = c; i < productCount; i += 40) ids.push_back(json::string(productId(i)));
    kioskCategories.push_back(json::object{{"id", "c-" + std::to_string(c)}, {"code", "C"}, {"name", "Kategori"}, {"productIds", std::move(ids)}});
  }
  json::object catalog{
      {"version", 42}, {"brandId", "brand-1"}, {"storeId", "store-1"}, {"currencyCode", "TRY"}, {"locale", "tr-TR"},
      {"publishedAt", "2026-10-23T00:00:00Z"}, {"timeZone", "Europe/Istanbul"}, {"products", std::move(products)},
      {"modifierGroups", std::move(groups)}, {"priceLayers", std::move(layers)},
      {"taxRates", json::array{json::object{{"taxCategoryCode", "FOOD_SERVICE"}, {"rateBp", 1000}, {"validFrom", "2020-01-01T00:00:00Z"}}}},
      {"stationRoutes", json::object{{"GRILL", "st-1"}}}, {"stationNames", json::object{{"st-1", "IZGARA"}}},
      {"categories", json::array{json::object{{"id", "all"}, {"code", "ALL"}, {"name", "Tümü"}, {"productIds", productIds}}}},
      {"menus", json::array{json::object{{"id", "kiosk"}, {"name", "Kiosk"}, {"channels", json::array{"KIOSK"}},
                                         {"schedules", json::array{}}, {"categories", std::move(kioskCategories)}}}},
      {"settings", json::object{}}};
  return json::serialize(catalog);
}


} // namespace kuvel::bench
