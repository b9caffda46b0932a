#include "catalog/availability.h"

#include "base/time_zone.h"

#include <memory>

namespace kuvel {

AvailabilityFn availability(std::span<const AvailabilityEntry> entries, const Clock& clock) {
  // Per item, the latest end of any entry; TimePoint::max() for "until further notice".
  struct Blocked {
    TextMap<TimePoint> products;
    TextMap<TimePoint> modifiers;
  };
  auto blocked = std::make_shared<Blocked>();
  for (const auto& e : entries) {
    auto& map = e.itemType == ItemType::PRODUCT ? blocked->products : blocked->modifiers;
    TimePoint until = e.until.value_or(TimePoint::max());
    auto [it, inserted] = map.emplace(e.itemId, until);
    if (!inserted && until > it->second) it->second = until;
  }
  return [blocked, &clock](ItemType type, std::string_view id) {
    const auto& map = type == ItemType::PRODUCT ? blocked->products : blocked->modifiers;
    if (map.empty()) return true;
    auto found = map.find(id);
    return found == map.end() || found->second <= clock.now();
  };
}

bool isOrderable(const Catalog& catalog, std::string_view productId, const AvailabilityFn& available) {
  const auto* product = catalog.product(productId);
  if (!product || !available(ItemType::PRODUCT, productId)) return false;
  for (const auto& ref : product->modifierGroups) {
    const auto* group = catalog.group(ref.groupId);
    if (!group) continue;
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
  unsigned day = local->day + (local->minuteOfDay < *cut ? 0 : 1);
  return fromLocal(local->year, local->month, day, *cut, timeZone);
}

} // namespace kuvel
