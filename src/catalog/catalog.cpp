/*
 * Reads a catalogue package and builds its lookup indexes. readCatalog parses the JSON body into a
 * Catalog, drops scale formats that do not read back, and runs buildIndexes. That fills the maps
 * from identifier, code, barcode, stock code and scale PLU to the position in products, sorts
 * dated price changes, fills missing ids from their keys, and builds the OrderabilityIndex last.
 * The index copies identifiers into one text buffer, lays required groups and options out as
 * ranges, and finds products with a linear-probing hash table that OrderabilityIndex::find
 * searches the same way it was filled.
 */
#include "catalog/catalog.h"

#include "base/time_zone.h"
#include "catalog/json_stream_read.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>

namespace kuvel {
namespace json = boost::json;
namespace {

// A text must be 1 to 15 ASCII digits, so it always fits an int64; "00123" gives 123. Anything
// else goes through json_read::read as a number.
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

std::size_t textHash(std::string_view text) { return static_cast<std::size_t>(wordHash(text)); }

// Appends the text to the shared buffer and records where it starts: with "p1" already there,
// adding "p22" gives offset 2, size 3.
OrderabilityIndex::Text keep(std::string& text, std::string_view part) {
  OrderabilityIndex::Text t{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(part.size())};
  text.append(part);
  return t;
}

void buildOrderability(Catalog& c) {
  auto& index = c.orderability;
  // Starts from an empty index, so rebuilding after a change leaves nothing stale.
  index = OrderabilityIndex{};
  index.products.reserve(c.products.size());
  // Keyed by group address, so a group required by many products has its options copied once and
  // all of them share the range.
  std::unordered_map<const ModifierGroup*, std::pair<std::uint32_t, std::uint32_t>> groupOptions;
  for (const auto& [key, p] : c.products) {
    // The product's required groups run from the current end of `required` to the value written
    // into entry.end below.
    OrderabilityIndex::Entry entry{keep(index.text, p.id), static_cast<std::uint32_t>(index.required.size()), 0};
    for (const auto& ref : p.modifierGroups) {
      const auto* group = c.group(ref.groupId);
      if (!group) continue;
      int minimum = ref.minSelectOverride.value_or(group->minSelect);
      // Optional groups take no record; a product without required groups gets an empty range and
      // is orderable whenever it is available.
      if (minimum <= 0) continue;
      auto [range, added] = groupOptions.try_emplace(group);
      if (added) {
        range->second.first = static_cast<std::uint32_t>(index.options.size());
        for (const auto& option : group->options)
          index.options.push_back({keep(index.text, option.id),
                                   option.linkedProductId ? keep(index.text, *option.linkedProductId) : OrderabilityIndex::Text{},
                                   option.linkedProductId.has_value()});
        range->second.second = static_cast<std::uint32_t>(index.options.size());
      }
      // The minimum is per reference, since an override may differ between products sharing a
      // group.
      index.required.push_back({minimum, range->second.first, range->second.second});
    }
    entry.end = static_cast<std::uint32_t>(index.required.size());
    index.products.push_back(entry);
  }
  std::size_t size = 16;
  while (size < index.products.size() * 2) size *= 2;
  index.slots.assign(size, 0);
  for (std::uint32_t i = 0; i < index.products.size(); ++i) {
    auto id = index.view(index.products[i].id);
    // The mask wraps probing from the last slot back to the first.
    for (std::size_t s = textHash(id) & (size - 1);; s = (s + 1) & (size - 1)) {
      if (index.slots[s] == 0) {
        index.slots[s] = i + 1;
        break;
      }
      // A later product with an id already present is not added, matching productIndex, which also
      // keeps the first.
      if (index.view(index.products[index.slots[s] - 1].id) == id) break; // the first one answers
    }
  }
  // Set only once every array is filled; isOrderable uses the flat path only when this is true.
  index.built = true;
}

void buildIndexes(Catalog& c) {
  c.productIndex.clear();
  c.byCode.clear();
  c.byBarcode.clear();
  c.byStockCode.clear();
  c.byScalePlu.clear();
  c.productIndex.reserve(c.products.size());
  c.byCode.reserve(c.products.size());
  for (std::size_t i = 0; i < c.products.size(); ++i) {
    auto& [key, p] = c.products[i];
    // A product without its own id takes its entry key, before the id is indexed.
    if (p.id.empty()) p.id = key;
    c.productIndex.emplace(p.id, i);
    // emplace keeps the first: lookups answer the earliest product in catalogue order.
    if (!p.code.empty()) c.byCode.emplace(p.code, i);
    for (const auto& barcode : p.barcodes) c.byBarcode.emplace(barcode, i);
    if (p.stockCode && !p.stockCode->empty()) c.byStockCode.emplace(*p.stockCode, i);
    // PLU texts that are not digits are left out of byScalePlu.
    if (p.scalePlu)
      if (auto plu = pluNumber(*p.scalePlu)) c.byScalePlu.emplace(*plu, i);
  }
  for (auto& layer : c.priceLayers)
    for (auto& [key, list] : layer.changes)
      std::stable_sort(list.begin(), list.end(), [](const DatedPrice& a, const DatedPrice& b) { return a.from < b.from; });
  for (auto& [key, g] : c.modifierGroups)
    if (g.id.empty()) g.id = key;
  // Runs last, because it reads the ids filled in above and looks groups up through group().
  buildOrderability(c);
}

} // namespace

std::ptrdiff_t OrderabilityIndex::find(std::string_view id) const {
  if (slots.empty()) return -1;
  std::size_t mask = slots.size() - 1;
  // Follows the same probe order as the build; an empty slot ends the search, since the build
  // would have used it.
  for (std::size_t s = textHash(id) & mask;; s = (s + 1) & mask) {
    auto slot = slots[s];
    if (slot == 0) return -1;
    if (view(products[slot - 1].id) == id) return static_cast<std::ptrdiff_t>(slot - 1);
  }
}

void indexCatalog(Catalog& catalog) { buildIndexes(catalog); }

const Product* Catalog::product(std::string_view id) const {
  auto found = productIndex.find(id);
  // The pointer is into products and becomes invalid once that vector changes.
  return found == productIndex.end() ? nullptr : &products[found->second].second;
}

const ModifierGroup* Catalog::group(std::string_view id) const {
  auto found = modifierGroups.find(id);
  return found == modifierGroups.end() ? nullptr : &found->second;
}

std::string_view Catalog::scheduleTimeZone() const { return timeZone ? std::string_view(*timeZone) : storeTimeZone; }

std::shared_ptr<const Catalog> readCatalog(std::string_view body) {
  auto catalog = std::make_shared<Catalog>();
  // A body that does not read as a catalogue gives null.
  if (!json_stream::readText(body, *catalog)) return nullptr;
  // Scale formats that readScaleFormats rejects are dropped, leaving the rest of the catalogue
  // usable.
  if (catalog->scaleFlags && !readScaleFormats(scaleFormatsJson(*catalog->scaleFlags))) catalog->scaleFlags.reset();
  // The indexes are built while the catalogue can still be changed, before it is returned as
  // const.
  buildIndexes(*catalog);
  return catalog;
}

} // namespace kuvel
