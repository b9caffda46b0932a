// Catalogue speed on a large store: 20,000 products, 50,000 options, 5 price lists and two years
// of dated price changes. Prints each figure beside its goal.
#include "base/digest.h"
#include "base/instant.h"
#include "catalog/availability.h"
#include "catalog/catalog.h"
#include "catalog/lookup.h"
#include "catalog/menus.h"
#include "catalog/prices.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace kuvel;
namespace json = boost::json;
using Stopwatch = std::chrono::steady_clock;

namespace {

constexpr int productCount = 20'000;
constexpr int groupCount = 5'000;
constexpr int optionsPerGroup = 10; // 50,000 options

std::string productId(int i) { return "0192f5a0-0000-7000-8000-" + std::to_string(100000000000 + i); }
std::string optionId(int g, int o) { return "o-" + std::to_string(g) + "-" + std::to_string(o); }
std::string barcodeOf(int i) { return "869" + std::to_string(100000000 + i); }

// The first day of the q-th quarter from January 2025, in Istanbul.
std::string quarterStart(int q) {
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-01T00:00:00+03:00", 2025 + q / 4, 1 + (q % 4) * 3);
  return text;
}

std::string buildBody() {
  std::mt19937 random(7);
  json::object products;
  for (int i = 0; i < productCount; ++i) {
    json::array refs;
    for (int k = 0; k < 3; ++k) {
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
    for (int i = 0; i < productCount; i += every) {
      std::string key = "PRODUCT:" + productId(i);
      items[key] = 10000 + static_cast<int>(random() % 20000);
      if (withChanges) {
        json::array dated; // quarterly over two years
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
  layers[4].as_object()["serviceType"] = "TAKEAWAY";

  json::array productIds;
  for (int i = 0; i < productCount; ++i) productIds.push_back(json::string(productId(i)));
  json::array kioskCategories;
  for (int c = 0; c < 40; ++c) {
    json::array ids;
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

// The best of `rounds` of the time per call in nanoseconds: other work on the machine only ever
// adds time, so the fastest round is the truest figure. `between` runs after each round, untimed.
double measure(int rounds, int callsPerRound, const std::function<void(int)>& call,
               const std::function<void()>& between = {}) {
  std::vector<double> samples;
  for (int r = 0; r < rounds; ++r) {
    auto start = Stopwatch::now();
    for (int i = 0; i < callsPerRound; ++i) call(i);
    samples.push_back(std::chrono::duration<double, std::nano>(Stopwatch::now() - start).count() / callsPerRound);
    if (between) between();
  }
  return *std::min_element(samples.begin(), samples.end());
}

void report(const char* what, double value, const char* unit, double goal) {
  std::printf("%-48s %10.3f %s   goal <= %g %s   %s\n", what, value, unit, goal, unit, value <= goal ? "ok" : "OVER");
}

volatile std::int64_t sink;

} // namespace

int main() {
  std::string body = buildBody();
  std::string hash = sha256Hex(body);
  std::printf("package body: %.1f MB, %d products, %d options, 5 price lists, 8 dated changes per product\n",
              static_cast<double>(body.size()) / 1e6, productCount, groupCount * optionsPerGroup);

  // Each round reads into an empty slot: freeing the previous round's catalogue is not loading.
  std::shared_ptr<const Catalog> catalog, loaded;
  double loadNs = measure(
      5, 1,
      [&](int) {
        if (sha256Hex(body) != hash) std::abort();
        loaded = readCatalog(body);
      },
      [&] { catalog = std::exchange(loaded, nullptr); });
  if (!catalog) {
    std::puts("the generated package did not read");
    return 1;
  }
  report("verify, parse and index the package", loadNs / 1e6, "ms", 150);

  PriceContext context{"brand-1", "store-1", {}, Channel::KIOSK, ServiceType::DINE_IN, *parseInstant("2026-10-23T12:00:00Z")};
  auto price = priceResolver(catalog->priceLayers, context);
  std::vector<std::string> ids;
  for (int i = 0; i < productCount; ++i) ids.push_back(productId((i * 7919) % productCount));
  double priceNs = measure(9, 200'000, [&](int i) { sink = price(ItemType::PRODUCT, ids[static_cast<std::size_t>(i) % ids.size()]).value_or(0); });
  report("resolve one price", priceNs / 1000, "us", 2);

  std::vector<std::string> codes, barcodes;
  for (int i = 0; i < productCount; ++i) {
    int k = (i * 104729) % productCount;
    codes.push_back("p" + std::to_string(k)); // typed in lower case
    barcodes.push_back(barcodeOf(k));
  }
  double codeNs = measure(9, 200'000, [&](int i) { sink = findByCode(*catalog, codes[static_cast<std::size_t>(i) % codes.size()]) != nullptr; });
  report("code lookup", codeNs / 1000, "us", 1);
  double barcodeNs = measure(9, 200'000, [&](int i) { sink = findByCode(*catalog, barcodes[static_cast<std::size_t>(i) % barcodes.size()]) != nullptr; });
  report("barcode lookup", barcodeNs / 1000, "us", 1);

  SystemClock clock;
  std::vector<AvailabilityEntry> entries;
  for (int i = 0; i < 300; ++i) entries.push_back({ItemType::PRODUCT, productId(i * 61), AvailabilityStatus::SOLD_OUT, std::nullopt});
  for (int g = 0; g < 500; ++g) entries.push_back({ItemType::MODIFIER, optionId(g * 7, 0), AvailabilityStatus::SOLD_OUT, std::nullopt});
  auto available = availability(entries, clock);
  auto now = std::chrono::system_clock::now();
  auto menu = visibleCategories(*catalog, Channel::KIOSK, now);
  std::size_t listed = 0, orderable = 0;
  double menuNs = measure(9, 1, [&](int) {
    listed = orderable = 0;
    for (const auto& category : visibleCategories(*catalog, Channel::KIOSK, now))
      for (const auto& id : category.productIds) {
        ++listed;
        orderable += isOrderable(*catalog, id, available);
      }
  });
  std::printf("kiosk menu: %zu categories, %zu products listed, %zu orderable\n", menu.size(), listed, orderable);
  report("orderability of the full kiosk menu", menuNs / 1e6, "ms", 2);
  return 0;
}
