/*
 * Works out which categories a sales channel shows at a given moment from the catalogue's menus
 * and their weekly time windows, and which categories hold a given product. Times are compared in
 * the catalogue's schedule time zone as a day of week and a minute of the day. A catalogue without
 * menus shows its base categories.
 */
#include "catalog/menus.h"

#include "base/time_zone.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace kuvel {

bool scheduleActive(std::span<const MenuSchedule> schedules, TimePoint at, std::string_view timeZone) {
  if (schedules.empty()) return true;
  auto local = toLocal(at, timeZone);
  // A time that cannot be converted counts as outside every schedule.
  if (!local) return false;
  // Days run 1 to 7, so the day before 1 wraps to 7.
  int previousDay = local->dayOfWeek == 1 ? 7 : local->dayOfWeek - 1;
  for (const auto& s : schedules) {
    auto start = parseClockTime(s.startsAt);
    auto end = parseClockTime(s.endsAt);
    // A schedule with an unreadable time is ignored, not treated as always open.
    if (!start || !end) continue;
    // Same-day window is half-open, so equal start and end never matches.
    if (*start <= *end) {
      if (s.dayOfWeek == local->dayOfWeek && local->minuteOfDay >= *start && local->minuteOfDay < *end) return true;
    } else {
      if (s.dayOfWeek == local->dayOfWeek && local->minuteOfDay >= *start) return true;
      if (s.dayOfWeek == previousDay && local->minuteOfDay < *end) return true;
    }
  }
  return false;
}

std::vector<Category> visibleCategories(const Catalog& catalog, Channel channel, TimePoint at) {
  if (!catalog.menus) return catalog.categories;
  std::vector<Category> merged;
  for (const auto& menu : *catalog.menus) {
    if (std::find(menu.channels.begin(), menu.channels.end(), channel) == menu.channels.end()) continue;
    if (!scheduleActive(menu.schedules, at, catalog.scheduleTimeZone())) continue;
    for (const auto& category : menu.categories) {
      // A category in several active menus keeps the first menu's copy and gains the later menus'
      // products, without repeats, in the order met.
      auto same = std::find_if(merged.begin(), merged.end(), [&](const Category& c) { return c.id == category.id; });
      if (same == merged.end()) {
        merged.push_back(category);
        continue;
      }
      for (const auto& id : category.productIds)
        if (std::find(same->productIds.begin(), same->productIds.end(), id) == same->productIds.end()) same->productIds.push_back(id);
    }
  }
  return merged;
}

// Scans base categories and every menu's categories whatever their channel or schedule, listing
// each category id once in first-seen order.
std::vector<std::string> productCategories(const Catalog& catalog, std::string_view productId) {
  std::vector<std::string> ids;
  auto visit = [&](const Category& c) {
    if (std::find(c.productIds.begin(), c.productIds.end(), productId) != c.productIds.end() &&
        std::find(ids.begin(), ids.end(), c.id) == ids.end())
      ids.push_back(c.id);
  };
  for (const auto& c : catalog.categories) visit(c);
  if (catalog.menus)
    for (const auto& menu : *catalog.menus)
      for (const auto& c : menu.categories) visit(c);
  return ids;
}

std::function<std::vector<std::string>(std::string_view)> categoriesIndex(std::span<const Category> categories) {
  // Shared so every copy of the returned function reads one index; each call returns a copy of the
  // list, or an empty list for an unknown product.
  auto index = std::make_shared<TextMap<std::vector<std::string>>>();
  for (const auto& c : categories)
    for (const auto& productId : c.productIds) {
      auto& list = (*index)[productId];
      if (std::find(list.begin(), list.end(), c.id) == list.end()) list.push_back(c.id);
    }
  return [index](std::string_view productId) {
    auto found = index->find(productId);
    return found == index->end() ? std::vector<std::string>{} : found->second;
  };
}

} // namespace kuvel
