#include "api/counter_methods.h"

#include "catalog/availability.h"
#include "catalog/json_write.h"
#include "catalog/menus.h"
#include "catalog/notes.h"
#include "catalog/prices.h"
#include "catalog/settings.h"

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

std::string withoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Preset note groups per product, for the products that have any.
json::object notesByProduct(const Catalog& catalog) {
  const auto groups = readNoteGroups(settingValue(&catalog.settings, "catalog.note_groups"));
  json::object notes;
  if (groups.empty()) return notes;
  const auto categoriesOf = categoriesIndex(catalog.categories);
  for (const auto& [id, product] : catalog.products) {
    json::array offered;
    for (const auto& group : notesForProduct(groups, id, categoriesOf(id))) {
      json::array phrases;
      for (const auto& note : group.notes) phrases.emplace_back(note);
      offered.push_back(json::object{{"name", group.name}, {"notes", std::move(phrases)}});
    }
    if (!offered.empty()) notes[id] = std::move(offered);
  }
  return notes;
}

// What the sale screen draws from: the categories this device shows now, every product with its
// price of one piece (or kilogram) on this device now and whether it can be ordered, the option
// groups by identifier with each option's price, and the base address of picture paths.
json::object display(runtime::SaleRuntime& runtime, const Catalog& catalog) {
  const auto now = runtime.clock().now();
  const auto channel = runtime.isCounter() ? Channel::POS : Channel::WAITER;
  const PriceResolver price(catalog.priceLayers, PriceContext{catalog.brandId, catalog.storeId.empty() ? runtime.settings().storeId : catalog.storeId,
                                                               {}, channel, ServiceType::TAKEAWAY, now});
  const auto entries = entriesOf(runtime.soldOut());
  const auto available = availability(entries, runtime.clock());

  json::array products;
  for (const auto& [id, product] : catalog.products) {
    auto view = json_write::toJson(product).as_object();
    const auto priced = price(ItemType::PRODUCT, id);
    view["priceMinor"] = priced ? json::value(*priced) : json::value(nullptr);
    view["orderable"] = isOrderable(catalog, id, available);
    products.push_back(std::move(view));
  }
  // Each option carries its price on this device now (0 when it adds nothing), for its chip.
  json::object groups;
  for (const auto& [id, group] : catalog.modifierGroups) {
    auto view = json_write::toJson(group).as_object();
    for (auto& option : view["options"].as_array()) {
      auto& record = option.as_object();
      record["priceMinor"] = price(ItemType::MODIFIER, record.at("id").as_string()).value_or(0);
    }
    groups[id] = std::move(view);
  }
  const auto categories = visibleCategories(catalog, channel, now);
  return {{"ok", true},
          {"version", catalog.version},
          {"categories", json_write::toJson(categories)},
          {"products", std::move(products)},
          {"optionGroups", std::move(groups)},
          {"notes", notesByProduct(catalog)},
          {"hubUrl", runtime.hubUrl()}};
}

} // namespace

void addCatalogMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("catalog.display", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) {
      const auto catalog = runtime.catalog();
      if (!catalog) return reply.result(refused("Menü henüz yüklenmedi."));
      reply.result(display(runtime, *catalog));
    });
  });
  api.add("catalog.availability", [&boot](const json::object&, Reply reply) {
    withRuntime(boot, reply, [&](runtime::SaleRuntime& runtime) { reply.result(json::object{{"ok", true}, {"soldOut", runtime.soldOut()}}); });
  });
}

} // namespace kuvel::api::counter
