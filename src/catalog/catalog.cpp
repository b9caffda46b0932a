#include "catalog/catalog.h"

#include "base/time_zone.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>

namespace kuvel {
namespace json = boost::json;
namespace {

std::optional<std::int64_t> pluNumber(const json::value& v) {
  if (v.is_string()) {
    std::string_view text = v.as_string();
    if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    std::int64_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
  }
  std::int64_t n = 0;
  if (json_read::read(v, n)) return n;
  return std::nullopt;
}

void buildIndexes(Catalog& c) {
  c.productIndex.reserve(c.products.size());
  c.byCode.reserve(c.products.size());
  for (std::size_t i = 0; i < c.products.size(); ++i) {
    auto& [key, p] = c.products[i];
    if (p.id.empty()) p.id = key;
    c.productIndex.emplace(p.id, i);
    // emplace keeps the first: lookups answer the earliest product in catalogue order.
    if (!p.code.empty()) c.byCode.emplace(p.code, i);
    for (const auto& barcode : p.barcodes) c.byBarcode.emplace(barcode, i);
    if (p.stockCode && !p.stockCode->empty()) c.byStockCode.emplace(*p.stockCode, i);
    if (p.scalePlu)
      if (auto plu = pluNumber(*p.scalePlu)) c.byScalePlu.emplace(*plu, i);
  }
  for (auto& layer : c.priceLayers)
    for (auto& [key, list] : layer.changes)
      std::stable_sort(list.begin(), list.end(), [](const DatedPrice& a, const DatedPrice& b) { return a.from < b.from; });
  for (auto& [key, g] : c.modifierGroups)
    if (g.id.empty()) g.id = key;
}

} // namespace

const Product* Catalog::product(std::string_view id) const {
  auto found = productIndex.find(id);
  return found == productIndex.end() ? nullptr : &products[found->second].second;
}

const ModifierGroup* Catalog::group(std::string_view id) const {
  auto found = modifierGroups.find(id);
  return found == modifierGroups.end() ? nullptr : &found->second;
}

std::string_view Catalog::scheduleTimeZone() const { return timeZone ? std::string_view(*timeZone) : storeTimeZone; }

std::shared_ptr<const Catalog> readCatalog(std::string_view body) {
  json::error_code error;
  json::parse_options options;
  options.max_depth = 64;
  // The parsed text is thrown away as soon as the records are read: one arena, freed at once.
  json::monotonic_resource arena;
  auto value = json::parse(body, error, &arena, options);
  if (error || !value.is_object()) return nullptr;
  auto catalog = std::make_shared<Catalog>();
  if (!json_read::read(value, *catalog)) return nullptr;
  if (catalog->scaleFlags && !readScaleFormats(scaleFormatsJson(*catalog->scaleFlags))) catalog->scaleFlags.reset();
  buildIndexes(*catalog);
  return catalog;
}

} // namespace kuvel
