/*
 * Builds the availability check that isOrderable queries. availability() folds the entries into
 * two Blocked tables, one for products and one for modifiers, each holding the latest end per item
 * and a bit filter. It returns a function that shares those tables and compares an end with the
 * clock's now at each call. isOrderable walks a product's required groups, through the flat
 * OrderabilityIndex when it is built and through the catalogue's maps otherwise. businessDayEnd
 * turns a local cutoff time into the instant the trading day ends.
 */
#include "catalog/availability.h"

#include "base/time_zone.h"

#include <array>
#include <memory>
#include <vector>

namespace kuvel {

namespace {

// Per item, the latest end of any entry; TimePoint::max() for "until further notice". A bit per
// hash value answers most questions about items that were never blocked without a map lookup.
struct Blocked {
  // 16384 bits in 256 words. An added id always sets its bit, so a clear bit proves the id is
  // absent; a set bit may come from another id with the same low hash bits.
  static constexpr std::size_t bits = 1 << 14;
  TextMap<TimePoint> map;
  std::vector<std::uint64_t> filter = std::vector<std::uint64_t>(bits / 64);
  void add(const std::string& id, TimePoint until) {
    auto [it, inserted] = map.emplace(id, until);
    // Several entries for one item keep the latest end: entries ending at 10:00 and at 12:00 block
    // it until 12:00, and an open-ended one until TimePoint::max().
    if (!inserted && until > it->second) it->second = until;
    auto bit = wordHash(id) & (bits - 1);
    // A hash whose low 14 bits are 1000 sets bit 40 of word 15.
    filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  bool mayHold(std::string_view id) const {
    // With no entries of this type the filter is never read.
    if (map.empty()) return false;
    auto bit = wordHash(id) & (bits - 1);
    return (filter[bit / 64] >> (bit % 64)) & 1u;
  }
};

} // namespace

AvailabilityFn availability(std::span<const AvailabilityEntry> entries, const Clock& clock) {
  // One heap copy shared by every copy of the returned function. Index 0 holds products and index
  // 1 modifiers, so any type other than PRODUCT is treated as a modifier.
  auto blocked = std::make_shared<std::array<Blocked, 2>>();
  for (const auto& e : entries) {
    // Entries with `available` unset or false both block; only an explicit true is skipped.
    if (e.available == true) continue; // released: the hub keeps the entry, marked available
    (*blocked)[e.itemType == ItemType::PRODUCT ? 0 : 1].add(e.itemId, e.until.value_or(TimePoint::max()));
  }
  // The clock is captured by reference, so it must outlive every copy of the function.
  return [blocked, &clock](ItemType type, std::string_view id) {
    const auto& items = (*blocked)[type == ItemType::PRODUCT ? 0 : 1];
    if (!items.mayHold(id)) return true;
    auto found = items.map.find(id);
    // An item is available once its latest end is at or before now, or when the filter matched
    // only by chance and the id is not in the map.
    return found == items.map.end() || found->second <= clock.now();
  };
}

bool isOrderable(const Catalog& catalog, std::string_view productId, const AvailabilityFn& available) {
  const auto& index = catalog.orderability;
  // The indexed path reads positions and offsets from flat arrays, with no catalogue map lookups.
  if (index.built) {
    auto position = index.find(productId);
    // A negative position means the id is not in the index.
    if (position < 0 || !available(ItemType::PRODUCT, productId)) return false;
    const auto& entry = index.products[static_cast<std::size_t>(position)];
    for (auto r = entry.begin; r < entry.end; ++r) {
      const auto& group = index.required[r];
      int count = 0;
      // Scanning stops as soon as the minimum is reached.
      for (auto o = group.begin; o < group.end && count < group.minimum; ++o) {
        const auto& option = index.options[o];
        if (!available(ItemType::MODIFIER, index.view(option.id))) continue;
        // An option tied to a product counts only while that product is available too.
        if (option.linked && !available(ItemType::PRODUCT, index.view(option.linkedProductId))) continue;
        ++count;
      }
      if (count < group.minimum) return false;
    }
    return true;
  }
  // A catalogue put together in code and not indexed.
  const auto* product = catalog.product(productId);
  // This path repeats the checks above, looking each group up by id; a missing group is skipped,
  // not failed.
  if (!product || !available(ItemType::PRODUCT, productId)) return false;
  for (const auto& ref : product->modifierGroups) {
    const auto* group = catalog.group(ref.groupId);
    if (!group) continue;
    // A product's override of the group minimum wins; a minimum of 0 or less means the group is
    // optional.
    int minimum = ref.minSelectOverride.value_or(group->minSelect);
    if (minimum <= 0) continue;
    int count = 0;
    for (const auto& option : group->options) {
      if (!available(ItemType::MODIFIER, option.id)) continue;
      if (option.linkedProductId && !available(ItemType::PRODUCT, *option.linkedProductId)) continue;
      if (++count >= minimum) break;
    }
    if (count < minimum) return false;
  }
  return true;
}

std::optional<TimePoint> businessDayEnd(TimePoint at, std::string_view timeZone, std::string_view cutoff) {
  auto cut = parseClockTime(cutoff);
  auto local = toLocal(at, timeZone);
  if (!cut || !local) return std::nullopt;
  // With a 05:00 cutoff, 03:00 local ends the day at 05:00 the same date and 06:00 ends it at
  // 05:00 the next. Day 31 becomes 32, which fromLocal rolls into the next month.
  unsigned day = local->day + (local->minuteOfDay < *cut ? 0 : 1);
  return fromLocal(local->year, local->month, day, *cut, timeZone);
}

} // namespace kuvel
