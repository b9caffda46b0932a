#include "api/counter_methods.h"

#include "catalog/availability.h"
#include "catalog/menus.h"
#include "catalog/notes.h"
#include "catalog/prices.h"
#include "catalog/settings.h"
#include "catalog/store_layout.h"

namespace json = boost::json;

namespace kuvel::api::counter {
namespace {

std::vector<AvailabilityEntry> entriesOf(const json::array& soldOut) {
  std::vector<AvailabilityEntry> entries;
  for (const auto& entry : soldOut) {
    AvailabilityEntry one;
    if (json_read::read(entry, one)) entries.push_back(std::move(one));
  }
  return entries;
}

// A product as the sale screen shows it: its price of one piece (or kilogram) on this device now,
// null when unpriced, and whether it can be ordered.
struct ProductView : Product {
  Nullable<std::int64_t> priceMinor;
  bool orderable = false;
};
KUVEL_RECORD_NAME(ProductView)
BOOST_DESCRIBE_STRUCT(ProductView, (Product), (priceMinor, orderable))

// An option as its chip shows it: its price on this device now (0 when it adds nothing).
struct OptionView : ModifierOption {
  std::int64_t priceMinor = 0;
};
KUVEL_RECORD_NAME(OptionView)
BOOST_DESCRIBE_STRUCT(OptionView, (ModifierOption), (priceMinor))

struct OptionGroupView {
  std::string id;
  std::string code;
  std::string name;
  int minSelect = 0;
  int maxSelect = 0;
  int freeSelectCount = 0;
  int maxQuantityPerOption = 1;
  std::vector<OptionView> options;
};
KUVEL_RECORD(OptionGroupView, (id, code, name, minSelect, maxSelect, freeSelectCount, maxQuantityPerOption, options))

// Preset notes offered under a group's name.
struct NoteChoices {
  std::string name;
  std::vector<std::string> notes;
};
KUVEL_RECORD(NoteChoices, (name, notes))

struct CatalogDisplay {
  std::int64_t version = 0;
  std::vector<Category> categories; // those this device shows now
  std::vector<ProductView> products;
  std::map<std::string, OptionGroupView, std::less<>> optionGroups;
  std::map<std::string, std::vector<NoteChoices>, std::less<>> notes; // by product id
  std::string hubUrl;                                                 // the base of picture paths
  bool hasFloorPlan = false;                                          // the store has tables to serve
  bool hasPrintingStations = false;                                   // some kitchen station prints without a screen
  std::string storeName;                                              // as the store's printing record names it
};
KUVEL_RECORD(CatalogDisplay, (version, categories, products, optionGroups, notes, hubUrl, hasFloorPlan, hasPrintingStations, storeName))

struct SoldOut {
  boost::json::array soldOut; // the latest availability entries
};
BOOST_DESCRIBE_STRUCT(SoldOut, (), (soldOut))

// Preset note groups per product, for the products that have any.
std::map<std::string, std::vector<NoteChoices>, std::less<>> notesByProduct(const Catalog& catalog) {
  const auto groups = readNoteGroups(settingValue(&catalog.settings, "catalog.note_groups"));
  std::map<std::string, std::vector<NoteChoices>, std::less<>> notes;
  if (groups.empty()) return notes;
  const auto categoriesOf = categoriesIndex(catalog.categories);
  for (const auto& [id, product] : catalog.products) {
    std::vector<NoteChoices> offered;
    for (const auto& group : notesForProduct(groups, id, categoriesOf(id))) offered.push_back({group.name, group.notes});
    if (!offered.empty()) notes[id] = std::move(offered);
  }
  return notes;
}

// The categories shown now on the device's own channel, else on the first fallback channel that
// shows any: the waiter falls back on the counter's menu and then the kiosk's, the counter on the kiosk's.
std::vector<Category> shownCategories(const Catalog& catalog, bool counter, TimePoint now) {
  const std::vector<Channel> channels = counter ? std::vector{Channel::POS, Channel::KIOSK} : std::vector{Channel::WAITER, Channel::POS, Channel::KIOSK};
  for (const auto channel : channels)
    if (auto shown = visibleCategories(catalog, channel, now); !shown.empty()) return shown;
  return {};
}

std::string storeNameOf(const Catalog& catalog) {
  const auto* printing = catalog.printing.if_object();
  const auto* name = printing ? printing->if_contains("storeName") : nullptr;
  return name && name->is_string() ? std::string(name->get_string()) : std::string();
}

// What the sale screen draws from: the categories this device shows now, every product with its
// price of one piece (or kilogram) on this device now and whether it can be ordered, the option
// groups by identifier with each option's price, the base address of picture paths, and whether the
// store's layout calls for the tables and kitchen-orders sections.
CatalogDisplay display(runtime::SaleRuntime& runtime, const Catalog& catalog) {
  const auto now = runtime.clock().now();
  const auto channel = runtime.isCounter() ? Channel::POS : Channel::WAITER;
  const PriceResolver price(catalog.priceLayers, PriceContext{catalog.brandId, catalog.storeId.empty() ? runtime.settings().storeId : catalog.storeId,
                                                               {}, channel, ServiceType::TAKEAWAY, now});
  const auto entries = entriesOf(runtime.soldOut());
  const auto available = availability(entries, runtime.clock());

  CatalogDisplay shown{catalog.version, shownCategories(catalog, runtime.isCounter(), now), {}, {}, notesByProduct(catalog), runtime.hubUrl(),
                       hasFloorPlan(catalog), hasPrinterOnlyStation(catalog), storeNameOf(catalog)};
  for (const auto& [id, product] : catalog.products) shown.products.push_back({product, price(ItemType::PRODUCT, id), isOrderable(catalog, id, available)});
  for (const auto& [id, group] : catalog.modifierGroups) {
    OptionGroupView view{group.id, group.code, group.name, group.minSelect, group.maxSelect, group.freeSelectCount, group.maxQuantityPerOption, {}};
    for (const auto& option : group.options) view.options.push_back({option, price(ItemType::MODIFIER, option.id).value_or(0)});
    shown.optionGroups.emplace(id, std::move(view));
  }
  return shown;
}

} // namespace

void addCatalogMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<CatalogDisplay>>("catalog.display", [&boot](const Empty&, Answer<Outcome<CatalogDisplay>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      const auto catalog = runtime.catalog();
      if (!catalog) return answer(refusal("Menü henüz yüklenmedi."));
      answer(display(runtime, *catalog));
    });
  });
  api.method<Empty, Outcome<SoldOut>>("catalog.availability", [&boot](const Empty&, Answer<Outcome<SoldOut>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { answer(SoldOut{runtime.soldOut()}); });
  });
}

} // namespace kuvel::api::counter
