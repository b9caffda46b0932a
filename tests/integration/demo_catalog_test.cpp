// The development hub's demo catalogue: a package a device takes, whose references all resolve, and
// whose prices become the line totals the guest is charged.
#include "base/digest.h"
#include "base/domain_error.h"
#include "base/instant.h"
#include "catalog/catalog_store.h"
#include "catalog/catalog_write.h"
#include "catalog/menus.h"
#include "catalog/prices.h"
#include "devhub/demo_catalog.h"
#include "domain/build_lines.h"
#include "domain/sale_lines.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <set>

using namespace kuvel;
using devhub::demoCatalog;
using devhub::demoCatalogBody;
namespace demo = devhub::demo;
namespace json = boost::json;

namespace {

// Turns a literal timestamp into a TimePoint and dereferences the parse result unchecked, so only
// timestamps written out in this file, each with an explicit offset, are passed in.
TimePoint at(const char* text) { return *parseInstant(text); }
// Every price and tax lookup below is taken at this one moment, so any layer or rate limited by
// day or hour is seen as it stands at midday on a weekday.
const TimePoint noon = at("2026-11-04T12:00:00+03:00"); // a Wednesday

// Returns the first product whose display name matches. It throws when none does, so a renamed
// product fails the calling test instead of returning a reference to nothing.
const Product& byName(const Catalog& c, std::string_view name) {
  for (const auto& [key, p] : c.products)
    if (p.name == name) return p;
  throw std::runtime_error("no product " + std::string(name));
}

// Scans every group whose code matches and returns the first option with that name. Both must
// match, and a miss throws, as with byName.
const ModifierOption& option(const Catalog& c, std::string_view groupCode, std::string_view optionName) {
  for (const auto& [key, g] : c.modifierGroups)
    if (g.code == groupCode)
      for (const auto& o : g.options)
        if (o.name == optionName) return o;
  throw std::runtime_error("no option " + std::string(optionName));
}

// Brand and store come from the catalogue itself, the third scope field is left empty, and the
// service is always dine-in at noon. The resolver answers an optional price in minor units, so
// callers test it as a bool before comparing it with numbers such as 34000.
PriceResolver prices(const Catalog& c, Channel channel) {
  return priceResolver(c.priceLayers, {c.brandId, c.storeId, {}, channel, ServiceType::DINE_IN, noon});
}

} // namespace

// Fetches the package over a signed request, as a device does. It then checks that the hub sends
// the demo body, with only the floor plan and printing setup laid over it.
TEST(DemoCatalog, IsThePackageTheHubHandsADevice) {
  test::Hub hub;
  test::Device pos(hub, "POS");
  const auto package = pos.signedCall("GET", "/v1/catalog");
  const std::string body(package.at("body").as_string());
  // The hash sent beside the body is the SHA-256 hex of exactly that text. It is also what a
  // device quotes back in the have= query.
  EXPECT_EQ(package.at("contentHash").as_string(), sha256Hex(body));
  auto handed = boost::json::parse(body).as_object();
  EXPECT_TRUE(handed.at("floorPlan").is_array()) << "the hub lays the store's floor plan and printing setup over it";
  EXPECT_EQ(handed.at("printing").at("storeName"), "Kuvel Demo Kafe");
  // Nulling the two sections the hub adds should leave the demo body. The comparison is between
  // parsed values, so key order and spacing do not matter.
  handed["floorPlan"] = nullptr;
  handed["printing"] = nullptr;
  EXPECT_EQ(boost::json::value(handed), boost::json::parse(demoCatalogBody(devhub::HubSettings{}.storeId)));
  // Quoting the current hash gets only an upToDate marker back, not the package again.
  EXPECT_EQ(pos.signedCall("GET", "/v1/catalog?have=" + sha256Hex(body)), boost::json::value({{"upToDate", true}}));

  // The key-value store is loaded through the map host and settled before CatalogStore is built on
  // it, so the catalogue store reads storage that has finished loading.
  test::MapHost host;
  KeyValueStore storage(host);
  storage.load([] {});
  host.settle();
  CatalogStore store(storage);
  // accept returns null for a package it rejects, hence the assert before any dereference.
  auto c = store.accept(package);
  ASSERT_NE(c, nullptr);
  // The parsed catalogue written back must equal the received body byte for byte, so parsing and
  // writing neither drop nor reorder anything.
  EXPECT_EQ(writeCatalog(*c), body) << "read back, the catalogue writes the same text";
  EXPECT_EQ(c->version, 1);
  EXPECT_EQ(c->storeId, devhub::HubSettings{}.storeId);
  EXPECT_EQ(c->brandId, demo::brandId);
  EXPECT_EQ(c->publishedAt, "2026-11-02T06:00:00Z");
  EXPECT_EQ(c->timeZone, "Europe/Istanbul");
  EXPECT_EQ(c->currencyCode, "TRY");
  EXPECT_EQ(c->locale, "tr-TR");
  // Given an empty store id, demoCatalog uses the demo's own store id. The hub instead passes the
  // store id from its settings.
  EXPECT_EQ(demoCatalog("")->storeId, demo::storeId);
  EXPECT_EQ(c->product(demo::latteId)->name, "Latte");
  EXPECT_EQ(c->product(demo::kofteMenuId)->name, "Köfte Menü");
}

TEST(DemoCatalog, EveryReferenceResolves) {
  auto c = demoCatalog("store-demo");
  const auto brand = prices(*c, Channel::POS);
  std::set<std::string> groupsUsed, taxCategories;
  std::map<std::string, int> combos, items;
  for (const auto& [key, p] : c->products) {
    EXPECT_TRUE(brand(ItemType::PRODUCT, p.id)) << p.name << " has a brand price";
    ASSERT_TRUE(taxRateAt(c->taxRates, p.taxCategoryCode, noon, ServiceType::DINE_IN)) << p.name;
    taxCategories.insert(p.taxCategoryCode);
    if (p.kitchenRouteCode) {
      auto station = c->stationRoutes.find(*p.kitchenRouteCode);
      ASSERT_NE(station, c->stationRoutes.end()) << p.name;
      EXPECT_TRUE(c->stationNames.contains(station->second)) << p.name;
    }
    // A product has a kitchen route exactly when it is a plain item outside the GENERAL tax
    // category. Combos never have one, and neither do GENERAL items.
    EXPECT_EQ(p.kitchenRouteCode.has_value(), p.productType == ProductType::ITEM && p.taxCategoryCode != "GENERAL")
        << p.name << ": combos route by their components, shelf goods go to the pass";
    for (const auto& ref : p.modifierGroups) {
      const auto* group = c->group(ref.groupId);
      ASSERT_NE(group, nullptr) << p.name;
      groupsUsed.insert(group->id);
      for (const auto& o : group->options) {
        // On a combo, every option must link to a product; on any other product, no option may. A
        // linked product must be a plain item carrying the option's own name.
        EXPECT_EQ(o.linkedProductId.has_value(), p.productType == ProductType::COMBO) << group->name << " / " << o.name;
        if (!o.linkedProductId) continue;
        const auto* linked = c->product(*o.linkedProductId);
        ASSERT_NE(linked, nullptr) << o.name;
        EXPECT_EQ(linked->productType, ProductType::ITEM) << o.name;
        EXPECT_EQ(linked->name, o.name);
      }
    }
  }
  EXPECT_TRUE(c->stationNames.contains(*c->defaultStationId));
  // groupsUsed only holds ids that the group lookup found, so equal sizes mean every entry in
  // modifierGroups is reached from at least one product.
  EXPECT_EQ(groupsUsed.size(), c->modifierGroups.size()) << "no group is left unused";
  EXPECT_EQ(taxCategories, (std::set<std::string>{"FOOD_SERVICE", "GENERAL"}));
  EXPECT_EQ(taxRateAt(c->taxRates, "FOOD_SERVICE", noon, std::nullopt), 1000);
  EXPECT_EQ(taxRateAt(c->taxRates, "GENERAL", noon, std::nullopt), 2000);

  // Every price key names something in the catalogue, so a priced option is priced on the brand list.
  std::set<std::string> optionIds;
  for (const auto& [id, g] : c->modifierGroups)
    for (const auto& o : g.options) optionIds.insert(o.id);
  for (const auto& layer : c->priceLayers)
    for (const auto& [key, priceMinor] : layer.items) {
      EXPECT_GT(priceMinor, 0) << key;
      // Keys are type-prefixed ids. "PRODUCT:" is eight characters, so substr(8) is the product
      // id. Any other key is read as a nine-character prefix followed by an option id, and is
      // looked up as a MODIFIER price.
      if (key.starts_with("PRODUCT:")) {
        EXPECT_NE(c->product(key.substr(8)), nullptr) << key;
      } else {
        EXPECT_TRUE(optionIds.contains(key.substr(9))) << key;
        // Each option price on any layer must equal what the POS brand resolver returns for it, so
        // no layer prices an option differently at this scope.
        EXPECT_EQ(brand(ItemType::MODIFIER, key.substr(9)), priceMinor) << key;
      }
    }

  std::set<std::string> categorised;
  for (const auto& category : c->categories)
    for (const auto& id : category.productIds) {
      EXPECT_NE(c->product(id), nullptr) << category.name;
      categorised.insert(id);
    }
  // categorised is a set, so a product listed in two categories counts once. Equality with the
  // product count, together with the null check above, means each product sits in at least one
  // category.
  EXPECT_EQ(categorised.size(), c->products.size()) << "every product is in a category";
  for (const auto& [from, to] : c->upsells)
    for (const auto& id : to) EXPECT_NE(c->product(id), nullptr) << id;
  std::set<std::string> categoryIds;
  for (const auto& category : c->categories) categoryIds.insert(category.id);
  for (const auto& campaign : c->campaigns) {
    const auto& rule = campaign.at("rule").as_object();
    // Every other rule must name at least one target, under buy, under reward, or at the top
    // level.
    if (rule.at("type") == "ISSUE_VOUCHER") continue; // a voucher for the whole check names no products
    std::vector<json::object> targets;
    for (const char* part : {"buy", "reward"})
      if (rule.contains(part)) targets.push_back(rule.at(part).at("target").as_object());
    if (rule.contains("target")) targets.push_back(rule.at("target").as_object());
    ASSERT_FALSE(targets.empty()) << campaign.at("code");
    for (const auto& target : targets) {
      // A target may name categories, products or both, and each id it names must exist.
      if (const auto* ids = target.if_contains("categoryIds"))
        for (const auto& id : ids->as_array()) {
          EXPECT_TRUE(categoryIds.contains(std::string(id.as_string())));
        }
      if (const auto* ids = target.if_contains("productIds"))
        for (const auto& id : ids->as_array()) {
          EXPECT_NE(c->product(id.as_string()), nullptr);
        }
    }
  }
}

// On every product the platform price is at least the counter price, and at least one product is
// strictly dearer on the platform.
TEST(DemoCatalog, DeliveryPlatformsPayMoreForSomeDishes) {
  auto c = demoCatalog("store-demo");
  const auto counter = prices(*c, Channel::POS);
  const auto platform = prices(*c, Channel::DELIVERY_PLATFORM);
  int higher = 0;
  for (const auto& [key, p] : c->products) {
    ASSERT_TRUE(platform(ItemType::PRODUCT, p.id)) << p.name;
    EXPECT_GE(*platform(ItemType::PRODUCT, p.id), *counter(ItemType::PRODUCT, p.id)) << p.name;
    higher += *platform(ItemType::PRODUCT, p.id) > *counter(ItemType::PRODUCT, p.id);
  }
  EXPECT_GT(higher, 0);
  EXPECT_EQ(counter(ItemType::PRODUCT, demo::izgaraKofteId), 34000);
  EXPECT_EQ(platform(ItemType::PRODUCT, demo::izgaraKofteId), 38000);
  EXPECT_EQ(platform(ItemType::PRODUCT, demo::cayId), 2500) << "not on the delivery list: the brand price";
  // The kiosk gets the counter price of 34000, not the platform's 38000, so the dearer layer
  // applies only to the delivery-platform channel.
  EXPECT_EQ(prices(*c, Channel::KIOSK)(ItemType::PRODUCT, demo::izgaraKofteId), 34000);
}

TEST(DemoCatalog, BreakfastIsOnTheMenuOnlyInTheMorning) {
  auto c = demoCatalog("store-demo");
  auto codes = [&](const char* when) {
    std::vector<std::string> out;
    for (const auto& category : visibleCategories(*c, Channel::KIOSK, at(when))) out.push_back(category.code);
    return out;
  };
  const std::vector<std::string> allDay{"MENULER", "TOSTLAR", "ANA_YEMEKLER", "TATLILAR", "SICAK_ICECEKLER", "SOGUK_ICECEKLER",
                                        "PAKET_URUNLER"};
  auto morning = allDay;
  // Breakfast must come first, ahead of the all-day list. The three instants are a Sunday morning,
  // the same Sunday afternoon, and a Wednesday one minute before seven; breakfast is absent from
  // the last, so the morning window opens after that minute.
  morning.insert(morning.begin(), "KAHVALTI");
  EXPECT_EQ(codes("2026-11-08T09:30:00+03:00"), morning) << "Sunday morning";
  EXPECT_EQ(codes("2026-11-08T15:00:00+03:00"), allDay);
  EXPECT_EQ(codes("2026-11-04T06:59:00+03:00"), allDay);
}

TEST(DemoCatalog, LinesCostWhatThePricesSay) {
  auto c = demoCatalog("store-demo");
  const auto counter = prices(*c, Channel::POS);
  // Prices resolve at the POS counter, and tax at noon for dine-in; the two trailing braces leave
  // the remaining context fields defaulted.
  const domain::LineContext context{
      *c, [&](ItemType type, std::string_view id) { return counter(type, id); },
      [&](std::string_view code) { return taxRateAt(c->taxRates, code, noon, ServiceType::DINE_IN); }, {}, {}};
  // Both lookups throw on a missing code or name, so a renamed catalogue entry fails before
  // buildLines runs.
  auto id = [&](const char* group, const char* name) { return option(*c, group, name).id; };
  auto groupId = [&](const char* code) {
    for (const auto& [key, g] : c->modifierGroups)
      if (g.code == code) return g.id;
    throw std::runtime_error(code);
  };

  struct Case {
    const char* what;
    domain::OrderItemInput item;
    std::int64_t totalMinor;
    std::vector<std::string> names; // every line, in order
  };
  // Totals are sums of parts in minor units. For example, the latte is 11000, plus 2000 and 1500
  // for size and milk, plus 2 × 1500 for the caramel, giving 17500; the quantity-two caramel still
  // yields one line. Picking only Turşu from the toast's ingredient group, or only Yeşil Biber
  // from the menemen's, yields a line naming the option left out, such as Domatessiz. The köfte
  // menu's component lines add nothing beyond the 42000 per menu.
  const Case cases[] = {
      {"toast menu with the mixed toast without tomato, and lemonade",
       {std::string(demo::tostMenuId), 1, std::nullopt, std::nullopt,
        {{groupId("TOST_MENU_TOST"),
          {{id("TOST_MENU_TOST", "Karışık Tost"), 1, {{groupId("KARISIK_MALZEME"), {{id("KARISIK_MALZEME", "Turşu")}}}}}}},
         {groupId("TOST_MENU_ICECEK"), {{id("TOST_MENU_ICECEK", "Limonata")}}}},
        std::nullopt},
       20000 + 3000 + 2500,
       {"Tost Menü", "Karışık Tost", "Domatessiz", "Limonata"}},
      {"two köfte menus as they come",
       {std::string(demo::kofteMenuId), 2, std::nullopt, std::nullopt, {}, std::nullopt},
       2 * 42000,
       {"Köfte Menü", "Izgara Köfte", "Pirinç Pilavı", "Mercimek Çorbası", "Ayran"}},
      {"large oat-milk latte with caramel twice",
       {std::string(demo::latteId), 1, std::nullopt, std::nullopt,
        {{groupId("KAHVE_BOY"), {{id("KAHVE_BOY", "Büyük")}}},
         {groupId("SUT"), {{id("SUT", "Yulaf Sütü")}}},
         {groupId("SURUP"), {{id("SURUP", "Karamel"), 2}}}},
        std::nullopt},
       11000 + 2000 + 1500 + 2 * 1500,
       {"Latte", "Büyük", "Yulaf Sütü", "Karamel"}},
      {"köfte with fries; the cheaper side is on the house",
       {std::string(demo::izgaraKofteId), 1, std::nullopt, std::nullopt,
        {{groupId("GARNITUR"), {{id("GARNITUR", "Patates Kızartması")}}},
         {groupId("YEMEK_YANI"), {{id("YEMEK_YANI", "Yoğurt")}, {id("YEMEK_YANI", "Közlenmiş Biber")}}}},
        std::nullopt},
       34000 + 2000 + 2000,
       {"Izgara Köfte", "Patates Kızartması", "Yoğurt", "Közlenmiş Biber"}},
      {"menemen without onion, with extra cheese",
       {std::string(demo::menemenId), 1, std::nullopt, std::nullopt,
        {{groupId("MENEMEN_MALZEME"), {{id("MENEMEN_MALZEME", "Yeşil Biber")}}},
         {groupId("MENEMEN_EKSTRA"), {{id("MENEMEN_EKSTRA", "Kaşar")}}}},
        std::nullopt},
       22000 + 4000,
       {"Menemen", "Soğansız", "Kaşar"}},
  };
  for (const auto& k : cases) {
    const auto lines = domain::buildLines(k.item, context);
    std::vector<std::string> names;
    for (const auto& line : lines) names.push_back(line.name);
    EXPECT_EQ(names, k.names) << k.what;
    EXPECT_EQ(domain::linesTotalMinor(lines), k.totalMinor) << k.what;
  }

  // Packaged coffee carries the general rate; Turkish coffee needs its sugar said.
  domain::OrderItemInput packet{byName(*c, "Türk Kahvesi 250 g").id};
  // Found by name, since no id constant exists for the packet. Its first line carries the GENERAL
  // rate of 2000, not the FOOD_SERVICE rate of 1000.
  EXPECT_EQ(domain::buildLines(packet, context).at(0).taxRateBp, 2000);
  domain::OrderItemInput coffee{std::string(demo::turkKahvesiId)};
  // Without a selection in the SEKER group, buildLines throws a DomainError coded GROUP_MIN.
  // Reaching ADD_FAILURE means it returned instead.
  try {
    domain::buildLines(coffee, context);
    ADD_FAILURE() << "a Turkish coffee without a sugar choice was accepted";
  } catch (const DomainError& e) {
    EXPECT_EQ(e.code(), "GROUP_MIN");
  }
  coffee.selections = {{groupId("SEKER"), {{id("SEKER", "Orta")}}}};
  // Once a sugar option is chosen the same item builds, and its total is 8000.
  EXPECT_EQ(domain::linesTotalMinor(domain::buildLines(coffee, context)), 8000);
}
