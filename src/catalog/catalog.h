#pragma once
// The catalogue as the domain reads it: one published, read-only version of products, option
// groups, price lists, tax rates, kitchen routes, categories and menus, campaigns and settings.
#include "base/clock.h"
#include "base/enums.h"
#include "catalog/json_read.h"
#include "catalog/scale_label.h"

#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel {

enum class ItemType { PRODUCT, MODIFIER };
BOOST_DESCRIBE_ENUM(ItemType, PRODUCT, MODIFIER)

enum class ProductType { ITEM, COMBO };
BOOST_DESCRIBE_ENUM(ProductType, ITEM, COMBO)

// WEIGHT and AMOUNT: priced per kilogram; COUNT: quantity typed in; absent: by the piece.
enum class SoldBy { WEIGHT, AMOUNT, COUNT };
BOOST_DESCRIBE_ENUM(SoldBy, WEIGHT, AMOUNT, COUNT)

enum class PriceScope { BRAND, STORE_GROUP, STORE };
BOOST_DESCRIBE_ENUM(PriceScope, BRAND, STORE_GROUP, STORE)

struct GroupRef {
  std::string groupId;
  std::optional<int> minSelectOverride;
  std::optional<int> maxSelectOverride;
};
BOOST_DESCRIBE_STRUCT(GroupRef, (), (groupId, minSelectOverride, maxSelectOverride))

struct Product {
  std::string id;
  std::string code;
  ProductType productType = ProductType::ITEM;
  std::string name;
  std::string shortName;
  std::string taxCategoryCode;
  std::optional<std::string> kitchenRouteCode;
  std::vector<GroupRef> modifierGroups;
  std::optional<std::string> description;
  std::optional<std::int64_t> caloriesKcal;
  std::vector<std::string> allergens;
  std::vector<std::string> tags;
  std::optional<std::string> imageUrl;
  std::vector<std::string> barcodes;
  std::optional<std::string> stockCode;
  std::optional<boost::json::value> scalePlu; // a number or a text of digits
  std::optional<SoldBy> soldBy;
};
BOOST_DESCRIBE_STRUCT(Product, (),
                      (id, code, productType, name, shortName, taxCategoryCode, kitchenRouteCode, modifierGroups,
                       description, caloriesKcal, allergens, tags, imageUrl, barcodes, stockCode, scalePlu, soldBy))

struct ModifierOption {
  std::string id;
  std::string code;
  std::string name;
  std::string shortName;
  bool isDefault = false;
  int sortOrder = 0;
  std::optional<std::string> removeName;
  std::optional<std::string> linkedProductId;
  std::optional<std::string> taxCategoryCode;
  std::optional<std::string> kitchenRouteCode;
};
BOOST_DESCRIBE_STRUCT(ModifierOption, (),
                      (id, code, name, shortName, isDefault, sortOrder, removeName, linkedProductId, taxCategoryCode,
                       kitchenRouteCode))

struct ModifierGroup {
  std::string id;
  std::string code;
  std::string name;
  int minSelect = 0;
  int maxSelect = 0;
  int freeSelectCount = 0;
  int maxQuantityPerOption = 1;
  std::vector<ModifierOption> options;
};
BOOST_DESCRIBE_STRUCT(ModifierGroup, (), (id, code, name, minSelect, maxSelect, freeSelectCount, maxQuantityPerOption, options))

struct Category {
  std::string id;
  std::string code;
  std::string name;
  std::vector<std::string> productIds;
};
BOOST_DESCRIBE_STRUCT(Category, (), (id, code, name, productIds))

struct MenuSchedule {
  int dayOfWeek = 1; // 1 = Monday ... 7 = Sunday
  std::string startsAt; // HH:MM local
  std::string endsAt;
};
BOOST_DESCRIBE_STRUCT(MenuSchedule, (), (dayOfWeek, startsAt, endsAt))

struct Menu {
  std::string id;
  std::string name;
  std::vector<Channel> channels;
  std::vector<MenuSchedule> schedules;
  std::vector<Category> categories;
};
BOOST_DESCRIBE_STRUCT(Menu, (), (id, name, channels, schedules, categories))

struct DatedPrice {
  TimePoint from;
  std::int64_t priceMinor = 0;
};
BOOST_DESCRIBE_STRUCT(DatedPrice, (), (from, priceMinor))

// One price list. Keys are "PRODUCT:{id}" or "MODIFIER:{id}".
struct PriceLayer {
  std::string priceListId;
  PriceScope scopeType = PriceScope::BRAND;
  std::string scopeId;
  std::optional<Channel> channel;
  std::optional<ServiceType> serviceType;
  TimePoint validFrom;
  std::optional<TimePoint> validTo;
  TextMap<std::int64_t> items;
  TextMap<std::vector<DatedPrice>> changes; // each list ascending by `from`
};
BOOST_DESCRIBE_STRUCT(PriceLayer, (), (priceListId, scopeType, scopeId, channel, serviceType, validFrom, validTo, items, changes))

struct TaxRateEntry {
  std::string taxCategoryCode;
  std::int64_t rateBp = 0;
  TimePoint validFrom;
  std::optional<TimePoint> validTo;
  std::optional<ServiceType> serviceType;
};
BOOST_DESCRIBE_STRUCT(TaxRateEntry, (), (taxCategoryCode, rateBp, validFrom, validTo, serviceType))

// What orderability needs, laid flat: a product's required groups and their options in a few
// adjacent records instead of a hash lookup per group and per option. Holds positions and its own
// copies of the identifiers, never pointers, so it stays valid when the catalogue is copied.
struct OrderabilityIndex {
  struct Text {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct Option {
    Text id;
    Text linkedProductId;
    bool linked = false;
  };
  struct Required {
    int minimum = 0;
    std::uint32_t begin = 0, end = 0; // options
  };
  struct Entry {
    Text id;
    std::uint32_t begin = 0, end = 0; // required groups
  };

  bool built = false;
  std::string text;
  std::vector<Entry> products; // in catalogue order
  std::vector<Required> required;
  std::vector<Option> options;
  std::vector<std::uint32_t> slots; // open addressing by product id: position + 1, 0 when empty

  std::string_view view(Text t) const { return {text.data() + t.offset, t.size}; }
  // Position of the first product with this identifier, or -1.
  std::ptrdiff_t find(std::string_view id) const;
};

struct Catalog {
  std::int64_t version = 0;
  std::string brandId;
  std::string storeId;
  std::string currencyCode;
  std::string locale;
  std::string publishedAt;
  OrderedEntries<Product> products;
  TextMap<ModifierGroup> modifierGroups;
  std::vector<PriceLayer> priceLayers;
  std::vector<TaxRateEntry> taxRates;
  TextMap<std::string> stationRoutes; // route code to station identifier, or "-" for none
  TextMap<std::string> stationNames;
  std::optional<std::string> defaultStationId;
  std::vector<Category> categories;
  std::optional<std::vector<Menu>> menus;
  std::optional<std::string> timeZone;
  boost::json::array campaigns;
  TextMap<std::vector<std::string>> upsells;
  boost::json::object settings;
  std::optional<std::vector<ScaleFormat>> scaleFlags;
  boost::json::object i18n;
  boost::json::object deviceAppearance;
  boost::json::object kioskSettings; // a kiosk's own flow settings by device, over the store's
  // Kept as the hub sent them for the slips and the table screens, which read them leniently.
  boost::json::value printing;  // the store's name, footer, details, templates and stations
  boost::json::value floorPlan; // areas holding their tables

  // Built once when read; not part of the package.
  TextMap<std::size_t> productIndex;
  TextMap<std::size_t> byCode;
  TextMap<std::size_t> byBarcode;
  TextMap<std::size_t> byStockCode;
  std::unordered_map<std::int64_t, std::size_t> byScalePlu;
  OrderabilityIndex orderability;

  const Product* product(std::string_view id) const;
  const ModifierGroup* group(std::string_view id) const;
  // The zone of menu and campaign schedules: the catalogue's own, else the store's.
  std::string_view scheduleTimeZone() const;
};
BOOST_DESCRIBE_STRUCT(Catalog, (),
                      (version, brandId, storeId, currencyCode, locale, publishedAt, products, modifierGroups,
                       priceLayers, taxRates, stationRoutes, stationNames, defaultStationId, categories, menus, timeZone,
                       campaigns, upsells, settings, scaleFlags, i18n, deviceAppearance, kioskSettings, printing, floorPlan))

// The parsed body of a package with its lookup indexes, or nothing when it is not a catalogue.
std::shared_ptr<const Catalog> readCatalog(std::string_view body);

// Builds the lookup indexes of a catalogue put together in code (readCatalog does this itself);
// call it again after changing products or groups.
void indexCatalog(Catalog& catalog);

} // namespace kuvel
