/*
 * Checks catalogue reading and the lookups built on it: prices across layered price lists, tax
 * rates by date and service type, menus by channel and schedule, availability and orderability,
 * business-day ends, product search by code and barcode, scale labels and kitchen notes. Most
 * tests share one catalogue parsed from the body below. test::at turns instant text into the
 * instants these functions take.
 */
#include "base/digest.h"
#include "catalog/availability.h"
#include "catalog/catalog.h"
#include "catalog/lookup.h"
#include "catalog/menus.h"
#include "catalog/notes.h"
#include "catalog/prices.h"
#include "support/instant_at.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

using test::at;

// A small store: a burger with a required bun choice, a drink linked from an option, price lists
// at brand and store level, a late-night menu.
const char* body = R"({
  "version": 7, "brandId": "brand-1", "storeId": "store-1", "currencyCode": "TRY", "locale": "tr-TR",
  "publishedAt": "2026-10-01T00:00:00Z", "timeZone": "Europe/Istanbul",
  "products": {
    "p_burger": {"id": "p_burger", "code": "BURGER", "productType": "ITEM", "name": "Burger", "shortName": "Burger",
                 "taxCategoryCode": "FOOD_SERVICE", "kitchenRouteCode": "GRILL",
                 "modifierGroups": [{"groupId": "g_bun"}, {"groupId": "g_extra"}]},
    "p_pide": {"id": "p_pide", "code": "PIDE", "name": "Pide", "taxCategoryCode": "FOOD_SERVICE", "kitchenRouteCode": null,
               "modifierGroups": [], "stockCode": "STK-9"},
    "p_pilic": {"id": "p_pilic", "code": "PİLİÇ", "name": "Piliç", "taxCategoryCode": "FOOD_SERVICE", "modifierGroups": []},
    "p_cola": {"id": "p_cola", "code": "COLA", "name": "Kola", "taxCategoryCode": "FOOD_SERVICE", "modifierGroups": [],
               "barcodes": ["8690000000012"]},
    "p_cheese": {"id": "p_cheese", "code": "KASAR", "name": "Kaşar", "taxCategoryCode": "FOOD_SERVICE",
                 "modifierGroups": [], "scalePlu": "12345", "soldBy": "WEIGHT"},
    "p_olive": {"id": "p_olive", "code": "ZEYTIN2", "name": "Zeytin", "taxCategoryCode": "FOOD_SERVICE",
                "modifierGroups": [], "scalePlu": 42, "barcodes": ["STK-9"]}
  },
  "modifierGroups": {
    "g_bun": {"id": "g_bun", "code": "BUN", "name": "Ekmek", "minSelect": 1, "maxSelect": 1, "freeSelectCount": 0,
              "maxQuantityPerOption": 1, "options": [
                {"id": "o_white", "code": "WHITE", "name": "Beyaz", "shortName": "Beyaz", "isDefault": true, "sortOrder": 1},
                {"id": "o_brown", "code": "BROWN", "name": "Kepekli", "shortName": "Kepekli", "isDefault": false, "sortOrder": 2,
                 "linkedProductId": "p_cola"}]},
    "g_extra": {"id": "g_extra", "code": "EXTRA", "name": "Ekstra", "minSelect": 0, "maxSelect": 2, "freeSelectCount": 0,
                "maxQuantityPerOption": 1, "options": [
                {"id": "o_cheddar", "code": "CHEDDAR", "name": "Cheddar", "shortName": "Cheddar", "isDefault": false, "sortOrder": 1}]}
  },
  "priceLayers": [
    {"priceListId": "pl-brand", "scopeType": "BRAND", "scopeId": "brand-1", "validFrom": "2020-01-01T00:00:00Z",
     "items": {"PRODUCT:p_burger": 17000, "PRODUCT:p_cola": 4000, "MODIFIER:o_cheddar": 1500, "PRODUCT:p_pide": 9000},
     "changes": {"PRODUCT:p_cola": [{"from": "2026-10-24T00:00:00+03:00", "priceMinor": 4500},
                                    {"from": "2026-11-01T00:00:00+03:00", "priceMinor": 5000}]}},
    {"priceListId": "pl-store", "scopeType": "STORE", "scopeId": "store-1", "validFrom": "2020-01-01T00:00:00Z",
     "items": {"PRODUCT:p_burger": 18000}},
    {"priceListId": "pl-brand-kiosk", "scopeType": "BRAND", "scopeId": "brand-1", "channel": "KIOSK",
     "validFrom": "2020-01-01T00:00:00Z", "items": {"PRODUCT:p_burger": 19000}},
    {"priceListId": "pl-other-store", "scopeType": "STORE", "scopeId": "store-2", "validFrom": "2020-01-01T00:00:00Z",
     "items": {"PRODUCT:p_pide": 1}},
    {"priceListId": "pl-expired", "scopeType": "STORE", "scopeId": "store-1", "validFrom": "2020-01-01T00:00:00Z",
     "validTo": "2026-01-01T00:00:00Z", "items": {"PRODUCT:p_pide": 2}}
  ],
  "taxRates": [
    {"taxCategoryCode": "FOOD_SERVICE", "rateBp": 800, "validFrom": "2020-01-01T00:00:00Z", "validTo": "2023-07-10T00:00:00Z"},
    {"taxCategoryCode": "FOOD_SERVICE", "rateBp": 1000, "validFrom": "2023-07-10T00:00:00Z"},
    {"taxCategoryCode": "FOOD_SERVICE", "rateBp": 100, "validFrom": "2020-01-01T00:00:00Z", "serviceType": "TAKEAWAY"}
  ],
  "stationRoutes": {"GRILL": "st-grill"}, "stationNames": {"st-grill": "IZGARA"},
  "categories": [{"id": "c_food", "code": "FOOD", "name": "Yemek", "productIds": ["p_burger", "p_pide"]}],
  "menus": [
    {"id": "m_day", "name": "Gündüz", "channels": ["POS", "KIOSK"], "schedules": [],
     "categories": [{"id": "c_food", "code": "FOOD", "name": "Yemek", "productIds": ["p_burger"]}]},
    {"id": "m_night", "name": "Gece", "channels": ["KIOSK"],
     "schedules": [{"dayOfWeek": 5, "startsAt": "22:00", "endsAt": "02:00"}],
     "categories": [{"id": "c_food", "code": "FOOD", "name": "Yemek", "productIds": ["p_pide", "p_burger"]},
                    {"id": "c_drinks", "code": "DRINKS", "name": "İçecek", "productIds": ["p_cola"]}]}
  ],
  "settings": {"kds.warn_minutes": 6},
  "upsells": {"p_burger": ["p_cola"]}
})";

// Each test gets a freshly parsed catalogue. readCatalog returns nullptr when it cannot read the
// body, which ReadsThePackageBody checks first.
class CatalogFixture : public ::testing::Test {
protected:
  std::shared_ptr<const Catalog> catalog = readCatalog(body);
};

} // namespace

// Products keep the order of the body's object, so p_burger comes first. A null kitchenRouteCode
// reads as no value. Each failing read rejects the whole package: a products array, a body that is
// not an object, cut-off JSON, and a validFrom that is not an instant.
TEST_F(CatalogFixture, ReadsThePackageBody) {
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->version, 7);
  EXPECT_EQ(catalog->products.size(), 6u);
  EXPECT_EQ(catalog->products[0].first, "p_burger");
  EXPECT_EQ(catalog->product("p_burger")->modifierGroups[1].groupId, "g_extra");
  EXPECT_EQ(catalog->product("p_pide")->kitchenRouteCode, std::nullopt);
  EXPECT_EQ(catalog->group("g_bun")->options[1].linkedProductId, "p_cola");
  EXPECT_EQ(catalog->settings.at("kds.warn_minutes"), 6);
  EXPECT_EQ(readCatalog("{\"products\": []}"), nullptr) << "products must be a map";
  EXPECT_EQ(readCatalog("[1, 2]"), nullptr);
  EXPECT_EQ(readCatalog("{\"version\": 1,"), nullptr);
  EXPECT_EQ(readCatalog(R"({"priceLayers": [{"validFrom": "yesterday"}]})"), nullptr);
}

// priceResolver takes the layers and a context (brand, store, store groups with priorities,
// channel, service type, instant). It returns a function from item type and id to a price in
// kuruş, or nothing.
TEST_F(CatalogFixture, ResolvesPricesMostSpecificFirst) {
  struct Case {
    const char* what;
    std::optional<Channel> channel;
    const char* when;
    const char* id;
    std::optional<std::int64_t> price;
  };
  // The rows show the ranking: a channel-specific list beats a store list without a channel, which
  // beats a brand list. Dated changes replace the base price once due, and the latest due change
  // wins. At 20:59:59Z the cola is still 4000, because the first change starts at midnight +03:00,
  // which is 21:00Z.
  std::vector<Case> cases{
      {"the store's list beats the brand's", Channel::POS, "2026-10-23T12:00:00Z", "p_burger", 18000},
      {"a channel-specific brand list beats a store list without channel", Channel::KIOSK, "2026-10-23T12:00:00Z", "p_burger", 19000},
      {"a dated change from tomorrow is ignored today", Channel::POS, "2026-10-23T20:59:59Z", "p_cola", 4000},
      {"and used from tomorrow on", Channel::POS, "2026-10-23T21:00:00Z", "p_cola", 4500},
      {"the last change already due wins", Channel::POS, "2027-01-01T00:00:00Z", "p_cola", 5000},
      {"another store's and expired lists do not apply", Channel::POS, "2026-10-23T12:00:00Z", "p_pide", 9000},
      {"an item no list prices", Channel::POS, "2026-10-23T12:00:00Z", "p_olive", std::nullopt},
  };
  for (const auto& c : cases) {
    auto price = priceResolver(catalog->priceLayers, {"brand-1", "store-1", {}, c.channel, ServiceType::DINE_IN, at(c.when)});
    EXPECT_EQ(price(ItemType::PRODUCT, c.id), c.price) << c.what;
  }
  // Without a service type the brand list still prices the modifier. Keys are typed, so a modifier
  // id asked for as a product finds nothing.
  auto price = priceResolver(catalog->priceLayers, {"brand-1", "store-1", {}, Channel::POS, std::nullopt, at("2026-10-23T12:00:00Z")});
  EXPECT_EQ(price(ItemType::MODIFIER, "o_cheddar"), 1500);
  EXPECT_EQ(price(ItemType::PRODUCT, "o_cheddar"), std::nullopt);
}

// Both group lists outrank the brand list, and between them the larger priority number wins: 5
// beats 1, which gives 2. Without group memberships neither group list applies, and the brand list
// gives 3.
TEST_F(CatalogFixture, StoreGroupListsRankByPriority) {
  std::vector<PriceLayer> layers(3);
  layers[0] = {"pl-a", PriceScope::STORE_GROUP, "g-low", {}, {}, at("2020-01-01T00:00:00Z"), {}, {{"PRODUCT:x", 1}}, {}};
  layers[1] = {"pl-b", PriceScope::STORE_GROUP, "g-high", {}, {}, at("2020-01-01T00:00:00Z"), {}, {{"PRODUCT:x", 2}}, {}};
  layers[2] = {"pl-c", PriceScope::BRAND, "brand-1", {}, {}, at("2025-01-01T00:00:00Z"), {}, {{"PRODUCT:x", 3}}, {}};
  auto now = at("2026-01-01T00:00:00Z");
  EXPECT_EQ(priceResolver(layers, {"brand-1", "s", {{"g-low", 1}, {"g-high", 5}}, {}, {}, now})(ItemType::PRODUCT, "x"), 2);
  EXPECT_EQ(priceResolver(layers, {"brand-1", "s", {}, {}, {}, now})(ItemType::PRODUCT, "x"), 3);
}

// validFrom is inclusive and validTo exclusive, so at the switch instant the 1000 bp rate applies,
// not the 800. The takeaway rate, valid since 2020, does not reach dine-in. An unknown category
// gives nothing.
TEST_F(CatalogFixture, TaxRateInForce) {
  EXPECT_EQ(taxRateAt(catalog->taxRates, "FOOD_SERVICE", at("2023-01-01T00:00:00Z"), ServiceType::DINE_IN), 800);
  EXPECT_EQ(taxRateAt(catalog->taxRates, "FOOD_SERVICE", at("2023-07-10T00:00:00Z"), ServiceType::DINE_IN), 1000);
  EXPECT_EQ(taxRateAt(catalog->taxRates, "FOOD_SERVICE", at("2026-01-01T00:00:00Z"), ServiceType::TAKEAWAY), 100);
  EXPECT_EQ(taxRateAt(catalog->taxRates, "ALCOHOL", at("2026-01-01T00:00:00Z"), ServiceType::DINE_IN), std::nullopt);
}

// visibleCategories merges the categories of every menu open on the channel at that instant. The
// night menu's Friday schedule runs past midnight, so Saturday 01:30 still counts and 02:00 is
// already closed. Saturday evening is not in the schedule.
TEST_F(CatalogFixture, MenuOverMidnight) {
  // Friday 22:00 to 02:00 in Istanbul (UTC+3).
  struct Case {
    const char* when;
    bool nightMenu;
  };
  for (auto c : std::initializer_list<Case>{{"2026-10-23T20:30:00Z", true},   // Friday 23:30
                                            {"2026-10-23T22:30:00Z", true},   // Saturday 01:30
                                            {"2026-10-23T23:00:00Z", false},  // Saturday 02:00
                                            {"2026-10-24T19:30:00Z", false},  // Saturday 22:30
                                            {"2026-10-23T18:59:00Z", false}}) // Friday 21:59
  {
    auto categories = visibleCategories(*catalog, Channel::KIOSK, at(c.when));
    // When the menu is open, the day menu's Yemek and the night menu's İçecek appear; when it is
    // closed, only the day menu's single category does.
    EXPECT_EQ(categories.size(), c.nightMenu ? 2u : 1u) << c.when;
    if (c.nightMenu) {
      // Merged into the first category met, new products appended.
      EXPECT_EQ(categories[0].productIds, (std::vector<std::string>{"p_burger", "p_pide"}));
    }
  }
  // POS sees only the day menu even at night, and WAITER, which no menu lists, sees nothing.
  EXPECT_EQ(visibleCategories(*catalog, Channel::POS, at("2026-10-23T20:30:00Z")).size(), 1u);
  EXPECT_TRUE(visibleCategories(*catalog, Channel::WAITER, at("2026-10-23T20:30:00Z")).empty());
  // p_cola is in no top-level category, so productCategories must find c_drinks through the menus.
  // categoriesIndex reads only the list it is given.
  EXPECT_EQ(productCategories(*catalog, "p_cola"), (std::vector<std::string>{"c_drinks"}));
  EXPECT_EQ(categoriesIndex(catalog->categories)("p_pide"), (std::vector<std::string>{"c_food"}));
}

// Without a zone on the catalogue, the schedule is still read on the store's clock, which puts
// 20:30Z at 23:30 local, inside the night menu.
TEST_F(CatalogFixture, MenusWithoutAZoneFollowTheStoresClock) {
  auto copy = std::make_shared<Catalog>(*catalog);
  copy->timeZone.reset();
  EXPECT_EQ(visibleCategories(*copy, Channel::KIOSK, at("2026-10-23T20:30:00Z")).size(), 2u); // Friday 23:30 local
}

// The availability check consults the SimulatedTime each time it is asked. isOrderable needs every
// required group to keep at least one available option, and where an option links a product, that
// product must be available too.
TEST_F(CatalogFixture, AvailabilityAndOrderability) {
  SimulatedTime time(at("2026-10-23T12:00:00Z"));
  std::vector<AvailabilityEntry> entries;
  auto orderable = [&] { return isOrderable(*catalog, "p_burger", availability(entries, time)); };
  EXPECT_TRUE(orderable());

  entries = {{ItemType::MODIFIER, "o_white", AvailabilityStatus::SOLD_OUT, std::nullopt}};
  EXPECT_TRUE(orderable()) << "the brown bun is left";
  entries.push_back({ItemType::PRODUCT, "p_cola", AvailabilityStatus::HIDDEN, std::nullopt});
  EXPECT_FALSE(orderable()) << "the brown bun's linked product is gone too";

  // The fourth field is the instant at which the entry stops applying.
  entries = {{ItemType::PRODUCT, "p_burger", AvailabilityStatus::SOLD_OUT, at("2026-10-23T11:00:00Z")}};
  EXPECT_TRUE(orderable()) << "an entry that ended no longer blocks";
  entries = {{ItemType::PRODUCT, "p_burger", AvailabilityStatus::SOLD_OUT, at("2026-10-23T13:00:00Z")}};
  auto available = availability(entries, time);
  EXPECT_FALSE(isOrderable(*catalog, "p_burger", available));
  // The availability object built before the clock moved is reused, so its end check reads the
  // current time rather than the time it was built.
  time.advance(std::chrono::hours(1));
  EXPECT_TRUE(isOrderable(*catalog, "p_burger", available)) << "ends at 13:00";
  EXPECT_FALSE(isOrderable(*catalog, "p_missing", available));
  // An optional group with nothing available does not matter.
  entries = {{ItemType::MODIFIER, "o_cheddar", AvailabilityStatus::SOLD_OUT, std::nullopt}};
  EXPECT_TRUE(orderable());
  // A released item stays in the hub's list marked available; it blocks nothing.
  entries = {{ItemType::PRODUCT, "p_burger", AvailabilityStatus::SOLD_OUT, std::nullopt}};
  // An entry marked available no longer blocks, whatever its status says.
  entries[0].available = true;
  EXPECT_TRUE(orderable()) << "released";
}

// businessDayEnd returns the next 05:00 local cutoff. Just before 05:00 it is that same day's
// cutoff, at exactly 05:00 it is the next day's, and at year end it rolls into the new year. With
// no zone given, every end falls at +03:00.
TEST(BusinessDay, EndsAtTheCutoff) {
  struct Case {
    const char* now;
    const char* end;
  };
  for (auto c : std::initializer_list<Case>{{"2026-10-23T04:59:00+03:00", "2026-10-23T05:00:00+03:00"},
                                            {"2026-10-23T05:00:00+03:00", "2026-10-24T05:00:00+03:00"},
                                            {"2026-10-23T23:59:00+03:00", "2026-10-24T05:00:00+03:00"},
                                            {"2026-12-31T12:00:00+03:00", "2027-01-01T05:00:00+03:00"}})
    EXPECT_EQ(businessDayEnd(at(c.now)), at(c.end)) << c.now;
  // A zone with daylight saving: the end takes the offset in force at the end.
  EXPECT_EQ(businessDayEnd(at("2026-03-28T12:00:00+01:00"), "Europe/Berlin"), at("2026-03-29T05:00:00+02:00"));
  // The zone name is looked up, so an unknown one gives nothing instead of a fallback offset.
  EXPECT_EQ(businessDayEnd(at("2026-03-28T12:00:00Z"), "Nowhere/Else"), std::nullopt);
}

TEST_F(CatalogFixture, FindsProductsByCodeBarcodeAndStockCode) {
  struct Case {
    const char* text;
    const char* id;
  };
  for (auto c : std::initializer_list<Case>{{"  burger ", "p_burger"},
                                            {"8690000000012", "p_cola"},
                                            {"STK-9", "p_pide"}, // the stock code of an earlier product beats a later barcode
                                            {"piliç", "p_pilic"},
                                            {"pide", "p_pide"},
                                            {"zeytin2", "p_olive"},
                                            {"", nullptr},
                                            {"nothing", nullptr}}) {
    const auto* product = findByCode(*catalog, c.text);
    EXPECT_EQ(product ? product->id : std::string("-"), c.id ? c.id : "-") << c.text;
  }
}

// A label is a two-digit flag, a five-digit item number, a five-digit value and an EAN-13 check
// digit. 27 12345 01250 reads as PLU 12345 and 1250 thousandths under the weight flag.
TEST_F(CatalogFixture, ScaleLabels) {
  std::string body = "27" "12345" "01250";
  std::string label = body + std::to_string(checkDigit(body));
  auto parsed = parseScaleBarcode(label);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->plu, 12345);
  EXPECT_EQ(parsed->quantityMilli, 1250);
  EXPECT_EQ(parsed->kind, ScaleKind::WEIGHT);

  // findScanned reaches p_cheese through its scalePlu, which the body stores as text.
  auto scanned = findScanned(*catalog, label);
  ASSERT_TRUE(scanned.product);
  EXPECT_EQ(scanned.product->id, "p_cheese");

  auto make = [](std::string b) { return b + std::to_string(checkDigit(b)); };
  // Flag 28 carries a whole count, so 00003 becomes 3000 thousandths, and it finds p_olive's
  // numeric scalePlu 42. Flag 26 carries a price in kuruş and no quantity.
  EXPECT_EQ(parseScaleBarcode(make("280004200003"))->quantityMilli, 3000);
  auto price = parseScaleBarcode(make("260004201250"));
  ASSERT_TRUE(price);
  EXPECT_EQ(price->amountMinor, 1250);
  EXPECT_EQ(price->quantityMilli, 0);
  EXPECT_EQ(parseScaleBarcode(make("270004200000")), std::nullopt) << "zero weight";
  // The bad label keeps the first twelve digits and adds one, modulo 10, to the check digit.
  EXPECT_FALSE(parseScaleBarcode(label.substr(0, 12) + char('0' + (label.back() - '0' + 1) % 10))) << "wrong check digit";
  EXPECT_EQ(parseScaleBarcode(make("250004201250")), std::nullopt) << "no format for flag 25";
  EXPECT_EQ(findScanned(*catalog, make("270009901250")).product, nullptr) << "unknown product number, no code either";

  // barcodeKind goes by length and check digit. A 13-digit code with a valid digit is EAN-13, and
  // one digit off makes it OTHER; 8 digits is EAN-8 and 12 digits is UPC-A.
  EXPECT_EQ(barcodeKind("8690000000012"), BarcodeKind::EAN13);
  EXPECT_EQ(barcodeKind("8690000000013"), BarcodeKind::OTHER);
  EXPECT_EQ(barcodeKind("96385074"), BarcodeKind::EAN8);
  EXPECT_EQ(barcodeKind("036000291452"), BarcodeKind::UPCA);
  EXPECT_EQ(barcodeKind("ABC"), BarcodeKind::OTHER);
  EXPECT_THROW(checkDigit("12a"), std::invalid_argument);
}

// notesForProduct offers a group when it lists the product or one of the product's categories. The
// kiosk audience drops groups whose onKiosk is false.
TEST(Notes, OfferedAndToggled) {
  auto groups = readNoteGroups(json::parse(R"([
    {"id": "cook", "name": "Pişirme", "notes": ["Az pişmiş", "İyi pişmiş"], "multiple": false, "onKiosk": true,
     "productIds": ["p_burger"], "categoryIds": []},
    {"id": "leave", "name": "Çıkar", "notes": ["Soğansız", "Turşusuz"], "multiple": true, "onKiosk": false,
     "productIds": [], "categoryIds": ["c_food"]}])"));
  ASSERT_EQ(groups.size(), 2u);
  std::vector<std::string> categories{"c_food"};
  EXPECT_EQ(notesForProduct(groups, "p_burger", categories).size(), 2u);
  EXPECT_EQ(notesForProduct(groups, "p_burger", categories, NoteAudience::KIOSK).size(), 1u);
  EXPECT_EQ(notesForProduct(groups, "p_cola", {}).size(), 0u);

  const auto& cook = groups[0];
  // toggleNote edits comma-separated note text. In a single-choice group, adding a note removes
  // the group's other note and appends the new one, and toggling a present note removes it. "Az
  // pişmiş, Soğansız" with İyi pişmiş becomes "Soğansız, İyi pişmiş".
  auto text = toggleNote("Az pişmiş, Soğansız", cook, "İyi pişmiş");
  EXPECT_EQ(text, "Soğansız, İyi pişmiş");
  EXPECT_EQ(toggleNote(text, cook, "İyi pişmiş"), "Soğansız");
  // Empty and blank parts are dropped, and the rest are rejoined with a comma and a space.
  EXPECT_EQ(toggleNote(" , Soğansız,,", groups[1], "Turşusuz"), "Soğansız, Turşusuz");
  // The joined text would be 119 x's, a comma, a space and the note. It is cut to its first 120
  // characters, which end at the comma.
  std::string longText(119, 'x');
  auto cut = toggleNote(longText, groups[1], "Şşş");
  EXPECT_EQ(cut, longText + ",");
}
