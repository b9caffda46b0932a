#pragma once
// Which categories a channel shows at a moment: menus with weekly schedules in the catalogue's
// time zone, or the plain category list when there are no menus.
#include "catalog/catalog.h"

#include <functional>
#include <span>

namespace kuvel {

// An empty list is always active. A schedule whose start is after its end runs past midnight into
// the next day.
bool scheduleActive(std::span<const MenuSchedule> schedules, TimePoint at, std::string_view timeZone);

// Menus for the channel whose schedules are active contribute their categories in menu order; a
// category met again adds only the products not listed yet.
std::vector<Category> visibleCategories(const Catalog& catalog, Channel channel, TimePoint at);

// Every category, in the plain list and in all menus, that lists the product.
std::vector<std::string> productCategories(const Catalog& catalog, std::string_view productId);

std::function<std::vector<std::string>(std::string_view productId)> categoriesIndex(std::span<const Category> categories);

} // namespace kuvel
